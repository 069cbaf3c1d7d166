/*
 * Owning pointers for libheif objects: each alias pairs unique_ptr with a deleter that passes the
 * object to its release call when the pointer is reset or destroyed.
 */
#pragma once

#include <libheif/heif.h>

#include <memory>

// Owning pointers for libheif's objects, each released by its own library call.
template <auto Release>
struct HeifRelease {
    template <typename T>
    void operator()(T* object) const { Release(object); }
};

using HeifContextPtr = std::unique_ptr<heif_context, HeifRelease<heif_context_free>>;
using HeifHandlePtr = std::unique_ptr<heif_image_handle, HeifRelease<heif_image_handle_release>>;
using HeifImagePtr = std::unique_ptr<heif_image, HeifRelease<heif_image_release>>;
using HeifOptionsPtr = std::unique_ptr<heif_decoding_options, HeifRelease<heif_decoding_options_free>>;
using HeifEncoderPtr = std::unique_ptr<heif_encoder, HeifRelease<heif_encoder_release>>;
