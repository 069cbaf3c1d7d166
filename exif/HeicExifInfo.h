#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

// A TIFF rational: numerator and denominator as stored (a signed rational
// keeps its bit patterns here).
struct TiffRational {
    uint32_t numerator = 0;
    uint32_t denominator = 0;
    bool operator==(const TiffRational&) const = default;
};

struct TiffSRational {
    int32_t numerator = 0;
    int32_t denominator = 0;
    bool operator==(const TiffSRational&) const = default;
};

// The EXIF and GPS values of a HEIC file's Exif block that travel into the
// JPEG's holder. A plain value: created reset, filled by the TIFF parser.
// Texts may hold any bytes. Decimals are numerator / denominator (0 when the
// denominator is 0).
struct HeicExifInfo {
    // libexif's IFD numbers, used as keys of `present`.
    static constexpr int kIfd0 = 0;
    static constexpr int kIfdExif = 2;
    static constexpr int kIfdGps = 3;

    uint8_t byteOrder = 0;
    std::string imageDescription;
    std::string make;
    std::string model;
    uint16_t orientation = 0;
    uint16_t xResolution = 0;
    uint16_t yResolution = 0;
    uint16_t resolutionUnit = 0;
    uint16_t yCbCrPositioning = 0;
    uint16_t bitsPerSample = 0;
    std::string software;
    std::string dateTime;
    std::string captureDateTime;
    std::string dateTimeDigitized;
    std::string componentsConfiguration;
    std::string captureSubSecTime;
    std::string subSecTimeDigitized;
    std::string flashpixVersion;
    uint16_t colorSpace = 0;
    std::string rightsNotice;
    TiffRational exposureTime;
    TiffRational fNumber;
    uint16_t exposureProgram = 0;
    uint16_t isoSpeedRatings = 0;
    std::string exifVersion;
    double shutterSpeedValue = 0;
    TiffRational shutterSpeedRational;
    TiffRational apertureValue;
    TiffSRational brightnessValue;
    double exposureBiasValue = 0;
    TiffRational exposureBiasRational;
    double subjectDistance = 0;
    TiffRational subjectDistanceRational;
    double focalLength = 0;
    TiffRational focalLengthRational;
    std::string subjectArea;
    std::vector<uint16_t> subjectAreaValues; // as stored: the holder writes these
    std::string makerNote;
    uint32_t makerNoteOffset = 0; // where the note's bytes sat, counted from the TIFF header; 0 inline
    uint16_t focalLengthIn35mmFilm = 0;
    uint16_t sceneCaptureType = 0;
    int8_t flashFired = 0;
    uint16_t flashReturn = 0;
    uint16_t flash = 0;
    uint16_t meteringMode = 0;
    uint32_t pixelXDimension = 0;
    uint32_t pixelYDimension = 0;
    double latitudeDegrees = 0;
    double longitudeDegrees = 0;
    double altitude = 0;
    TiffRational altitudeRational;
    uint8_t altitudeRef = 0;
    double dilutionOfPrecision = 0;
    char speedRef = 0;
    TiffRational speed;
    char imageDirectionRef = 0;
    TiffRational imageDirection;
    char destBearingRef = 0;
    TiffRational destBearing;
    std::string dateStamp;
    TiffRational timeStamp[3]; // GPS 7: hours, minutes, seconds (UTC)
    TiffRational horizontalPositioningError;
    double latitudeDms[3] = {0, 0, 0};
    TiffRational latitudeDmsRational[3];
    char latitudeRef = '?';
    double longitudeDms[3] = {0, 0, 0};
    TiffRational longitudeDmsRational[3];
    char longitudeRef = '?';
    double lensSpecificationHigh[2] = {0, 0}; // third and fourth values
    TiffRational lensSpecificationHighRational[2];
    double lensSpecificationLow[2] = {0, 0}; // first and second values
    TiffRational lensSpecificationLowRational[2];
    double focalPlaneXResolution = 0;
    TiffRational focalPlaneXResolutionRational;
    double focalPlaneYResolution = 0;
    TiffRational focalPlaneYResolutionRational;
    uint16_t focalPlaneResolutionUnit = 0;
    std::string lensMake;
    std::string lensModel;
    uint16_t sensingMethod = 0;
    std::string sceneType;
    uint16_t exposureMode = 0;
    uint16_t whiteBalance = 0;
    uint16_t compositeImage = 0;
    std::string offsetTime;
    std::string captureOffsetTime;
    std::string offsetTimeDigitized;
    bool valid = false;

    // (IFD, tag) of every value taken from the block: the holder writes no
    // tag the source did not have.
    std::set<std::pair<int, uint16_t>> present;

    bool has(int ifd, uint16_t tag) const { return present.count({ifd, tag}) != 0; }
};
