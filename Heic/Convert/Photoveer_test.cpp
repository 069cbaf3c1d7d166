/*
 * Tests the conversion function from end to end. Each test builds a HEIF file with the fixture
 * helpers, or damages one, and calls the converter. It then checks the returned flag, the list of
 * names, the captured printing and the decoded JPEG pixels. Pixel checks compare luma either with
 * the fixture's own pattern or with libheif's decoding of the same file. Some tests race the
 * converter against a second thread that swaps the input for a pipe, or that truncates and refills
 * it. Those tests count outcomes across many calls instead of comparing images.
 */
#include "Heic/Convert/Photoveer.h"

#include "testing/HeifTestFile.h"
#include "Heic/Convert/JpegTestFile.h"
#include "testing/BlockingPipe.h"
#include "testing/ExifFixture.h"
#include "testing/FifoSwapper.h"
#include "testing/FileSizeLimit.h"
#include "testing/HeifFixture.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using testing_support::HeifFixture;
using testing_support::HeifImageSpec;
using testing_support::TempDir;

// Everything one call leaves behind: its return value, the name list after the call (including any
// names convert seeded it with), and what it printed to each stream.
struct Outcome {
    bool result = false;
    std::vector<std::string> written;
    std::string out;
    std::string err;
};

// Runs the four-argument overload with both streams captured from just before the call to just
// after it, so the strings hold exactly that call's printing. Prefilling `written` lets a test
// check that the call only appends to the list.
Outcome convert(const std::string& input, const std::string& output, int32_t quality = 90,
            bool writeExif = false, std::vector<std::string> written = {})
{
    Outcome run;
    run.written = std::move(written);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    run.result = Photoveer(input.c_str(), output.c_str(), run.written, quality, writeExif);
    run.out = testing::internal::GetCapturedStdout();
    run.err = testing::internal::GetCapturedStderr();
    return run;
}

void writeBytes(const std::string& path, const std::string& bytes)
{
    // The temporary stream is flushed and closed at the end of this statement. The string's size
    // is written, not its first zero byte, so inputs with embedded zeros arrive whole.
    std::ofstream(path, std::ios::binary) << bytes;
}

// Mean difference between a decoded JPEG's luma and the fixture pattern.
double lumaDistance(const jpeg_test::Decoded& decoded, const HeifImageSpec& spec)
{
    // Sums the absolute channel-0 differences over every pixel, then divides by the pixel count.
    // For example, a 2x3 image that is off by 3 at one pixel gives 3 / 6 = 0.5.
    double sum = 0;
    for (int y = 0; y < decoded.height; ++y)
        for (int x = 0; x < decoded.width; ++x)
            sum += std::abs(decoded.at(x, y, 0) - HeifFixture::lumaAt(spec, x, y));
    return sum / (decoded.width * decoded.height);
}

std::vector<HeifImageSpec> distinctImages(int count)
{
    // Each image gets its own size and seed, so a file written under another image's name fails
    // the size checks. Image 0 is 32x16 and image 2 is 36x24.
    std::vector<HeifImageSpec> specs;
    for (int i = 0; i < count; ++i)
        specs.push_back({.width = 32 + 2 * i, .height = 16 + 4 * i, .seed = i});
    return specs;
}

// Two ways to spoil an item's data so that the file still opens and the damage shows only when
// that item is decoded.
enum class ItemDamage {
    PastEnd, // data placed past the end of the file
    Cut,     // data cut to 3 bytes, shorter than one NAL unit's length field
};

// Damages the file's location entry of `item`, so that the file parses but
// the item cannot be decoded.
void breakItemData(const std::string& path, heif_item_id item, ItemDamage damage = ItemDamage::PastEnd)
{
    std::vector<uint8_t> bytes = jpeg_test::readBytes(path);
    const std::string text(bytes.begin(), bytes.end());
    // The first occurrence of the four letters is taken as the box type. Reading starts right
    // after it, at the one-byte version and the three flag bytes.
    size_t pos = text.find("iloc");
    ASSERT_NE(pos, std::string::npos);
    pos += 4;
    // Reads `size` bytes big-endian at `pos` and advances past them, so bytes 01 02 give 258. A
    // size of 0 returns 0 without moving, which is how fields absent in this layout are skipped.
    // bytes.at throws instead of reading past the end.
    auto read = [&](int size) {
        uint64_t value = 0;
        for (int i = 0; i < size; ++i)
            value = value << 8 | bytes.at(pos++);
        return value;
    };
    const int version = static_cast<int>(read(1));
    read(3);
    // One byte holds the offset-field and length-field sizes in its high and low nibbles, so 0x44
    // gives 4 and 4. The next byte holds the base-offset size and, only from version 1 on, the
    // extent-index size.
    const int offsetSize = bytes.at(pos) >> 4, lengthSize = bytes.at(pos) & 15;
    const int baseSize = bytes.at(pos + 1) >> 4, indexSize = version > 0 ? bytes.at(pos + 1) & 15 : 0;
    pos += 2;
    // The item count and item IDs are 16-bit before version 2 and 32-bit from version 2 on.
    const uint64_t items = read(version < 2 ? 2 : 4);
    for (uint64_t i = 0; i < items; ++i) {
        const uint64_t id = read(version < 2 ? 2 : 4);
        // From version 1 on, a 16-bit construction-method field precedes the 16-bit data-reference
        // index, which is read next. Both are skipped.
        if (version > 0)
            read(2);
        read(2);
        // Remembers where the base offset sits; when extents carry no offset field of their own,
        // that is the field the past-end damage overwrites.
        const size_t base = pos;
        read(baseSize);
        const uint64_t extents = read(2);
        for (uint64_t e = 0; e < extents; ++e) {
            read(indexSize);
            // The positions of the offset and length fields are saved before reading them, so the
            // bytes can be overwritten in place afterwards.
            const size_t offset = pos;
            read(offsetSize);
            const size_t length = pos;
            read(lengthSize);
            if (id == item && damage == ItemDamage::Cut) {
                // A zero-width length field would leave nothing to rewrite.
                ASSERT_GT(lengthSize, 0);
                for (int b = 0; b < lengthSize; ++b)
                    bytes.at(length + static_cast<size_t>(b)) = b == lengthSize - 1 ? 3 : 0;
            } else if (id == item) {
                // Writes 0x7F followed by 0xFF bytes into the offset field, which is 0x7FFFFFFF
                // for a 4-byte field. That puts the data far past the end of any test file.
                const size_t at = offsetSize > 0 ? offset : base;
                const int size = offsetSize > 0 ? offsetSize : baseSize;
                for (int b = 0; b < size; ++b)
                    bytes.at(at + static_cast<size_t>(b)) = b == 0 ? 0x7F : 0xFF;
            }
            // Only the item's first extent is damaged, and the file is written back at once.
            // ASSERT and FAIL in this void helper return only from the helper, so the calling test
            // carries on.
            if (id == item) {
                std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                            static_cast<std::streamsize>(bytes.size()));
                return;
            }
        }
    }
    // Reached only when no entry in the box has the ID `item`.
    FAIL() << "item " << item << " has no location";
}

// Every case starts with the list holding "earlier", to show that names are appended after it. One
// image uses the template as given. Several images get -1, -2 and so on before the last dot, or at
// the end when there is no dot.
TEST(Photoveer, WritesOneFilePerImageNamedAfterTheTemplate)
{
    const struct {
        int images;
        const char* output;
        std::vector<std::string> names;
    } cases[] = {
        {1, "out.jpg", {"out.jpg"}},
        {3, "out.jpg", {"out-1.jpg", "out-2.jpg", "out-3.jpg"}},
        {2, "a.b/temp.hevc", {"a.b/temp-1.hevc", "a.b/temp-2.hevc"}},
        {2, "noext", {"noext-1", "noext-2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        TempDir dir;
        // The dotted subfolder exists in every case but is used only by the third, whose dot
        // before the final slash must not take the number.
        fs::create_directory(dir.path() / "a.b");
        const std::vector<HeifImageSpec> specs = distinctImages(c.images);
        HeifFixture::write(dir.file("in.heic"), specs);
        // Quality 100 keeps the compression error small enough for the luma bound below.
        const Outcome run = convert(dir.file("in.heic"), dir.file(c.output), 100, false, {"earlier"});
        EXPECT_TRUE(run.result);
        std::vector<std::string> expected = {"earlier"};
        std::string out = "File contains " + std::to_string(c.images) + " images\n";
        for (const std::string& name : c.names) {
            expected.push_back(dir.file(name));
            out += "Written to " + dir.file(name) + "\n";
        }
        EXPECT_EQ(run.written, expected);
        EXPECT_EQ(run.out, out);
        EXPECT_EQ(run.err, "");
        for (size_t i = 0; i < c.names.size(); ++i) {
            SCOPED_TRACE(c.names[i]);
            const jpeg_test::Decoded decoded = jpeg_test::decodeFile(dir.file(c.names[i]));
            ASSERT_EQ(decoded.width, specs[i].width);
            ASSERT_EQ(decoded.height, specs[i].height);
            // A mean luma error below 3 shows that each file holds its own image, not just an
            // image of the right size.
            EXPECT_LT(lumaDistance(decoded, specs[i]), 3.0);
        }
    }
}

TEST(Photoveer, ConvertsOddSizesAndDeepImages)
{
    // A 10-bit image, a single pixel, and widths and heights that are odd or as small as 2.
    const HeifImageSpec cases[] = {
        {.width = 40, .height = 24, .bitDepth = 10, .seed = 1},
        {.width = 1, .height = 1},
        {.width = 33, .height = 17, .seed = 2},
        {.width = 17, .height = 2, .seed = 3},
    };
    for (const HeifImageSpec& spec : cases) {
        SCOPED_TRACE(testing::Message() << spec.width << "x" << spec.height << " " << spec.bitDepth << " bits");
        TempDir dir;
        HeifFixture::write(dir.file("in.heic"), spec);
        const Outcome run = convert(dir.file("in.heic"), dir.file("out.jpg"), 100);
        ASSERT_TRUE(run.result) << run.err;
        EXPECT_EQ(run.err, "");
        const jpeg_test::Decoded decoded = jpeg_test::decodeFile(dir.file("out.jpg"));
        ASSERT_EQ(decoded.width, spec.width);
        ASSERT_EQ(decoded.height, spec.height);
        EXPECT_LT(lumaDistance(decoded, spec), 3.0);
    }
}

TEST(Photoveer, PassesQualityToTheEncoderWithMinusOneAsHundred)
{
    const struct {
        int32_t given;
        int32_t sameAs;
    } cases[] = {{-1, 100}, {101, 90}, {-5, 90}, {0, 1}};
    TempDir dir;
    HeifFixture::write(dir.file("in.heic"), {.width = 40, .height = 24});
    // Every call rewrites the same q.jpg, so the bytes are read back right after each conversion.
    const auto bytesAt = [&](int32_t quality) {
        convert(dir.file("in.heic"), dir.file("q.jpg"), quality);
        return jpeg_test::readBytes(dir.file("q.jpg"));
    };
    // First shows that quality changes the output at all; otherwise every equality below would
    // pass trivially.
    ASSERT_NE(bytesAt(100), bytesAt(90));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        EXPECT_TRUE(bytesAt(c.given) == bytesAt(c.sameAs));
    }
}

TEST(Photoveer, RejectsFilesThatAreNotHeifBeforeReadingThem)
{
    // Every case fails the file-type check before any context is made, so stdout stays empty and
    // the prefilled list is untouched. Inputs shorter than the bytes the check reads are padded
    // with zeros and get the not-HEIF message.
    const struct {
        const char* name;
        const char* content; // null: no file
        size_t length;
        const char* message;
    } cases[] = {
        {"missing file", nullptr, 0, "Input file is not an HEIF/AVIF file\n"},
        {"empty file", "", 0, "Input file is not an HEIF/AVIF file\n"},
        {"five bytes", "\0\0\0\x18\x66", 5, "Input file is not an HEIF/AVIF file\n"},
        {"eleven bytes of a HEIC header", "\0\0\0\x18" "ftypheic", 11, "Input file is not an HEIF/AVIF file\n"},
        {"text", "this is not an image at all", 27, "Input file is not an HEIF/AVIF file\n"},
        {"unsupported brand", "\0\0\0\x18" "ftyphevc\0\0\0\0", 16, "Input file is an unsupported HEIF/AVIF file type\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // A null `content` leaves no file at all, which reads like an empty one.
        if (c.content)
            writeBytes(dir.file("in.heic"), std::string(c.content, c.length));
        const Outcome run = convert(dir.file("in.heic"), dir.file("out.jpg"), 90, false, {"kept"});
        EXPECT_FALSE(run.result);
        EXPECT_EQ(run.written, std::vector<std::string>{"kept"});
        EXPECT_EQ(run.err, c.message);
        EXPECT_EQ(run.out, "");
    }
}

// Opening a pipe for reading waits for a writer; a pipe named like a photo
// must not stop the conversion for good.
TEST(Photoveer, RefusesAPipeNamedLikeAPhotoWithoutWaitingForIt)
{
    TempDir dir;
    const std::string pipe = dir.file("in.heic");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // Runs on its own thread so that the test can notice a wait and break it.
    std::future<Outcome> run = std::async(std::launch::async, [&] {
        return convert(pipe, dir.file("out.jpg"), 90, false, {"kept"});
    });
    // After 20 seconds, opening the pipe for writing without blocking gives a waiting reader its
    // writer, so run.get() below can return.
    if (run.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        ADD_FAILURE() << "the conversion waits on the pipe";
        ::close(::open(pipe.c_str(), O_WRONLY | O_NONBLOCK)); // lets it go on
    }
    const Outcome outcome = run.get();
    EXPECT_FALSE(outcome.result);
    EXPECT_EQ(outcome.written, std::vector<std::string>{"kept"});
    EXPECT_EQ(outcome.err, "Input file is not an HEIF/AVIF file\n");
}

// The input is checked and read through one descriptor: a pipe put at its
// name meanwhile is never opened, so no call waits for a writer.
TEST(Photoveer, AnInputSwappedForAPipeDuringTheCallNeverWaits)
{
    TempDir dir;
    const std::string input = dir.file("in.heic");
    HeifFixture::write(input, {.width = 16, .height = 16});
    // A call that meets the pipe ends at once; the count is of conversions.
    constexpr int kConversions = 100;
    // Bounds the loop in time as well as in count, since calls that meet the pipe return quickly
    // without converting.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int converted = 0;
    int calls = 0;
    {
        // The swapper keeps switching the input's name between the file and a pipe for as long as
        // this block lasts, which covers the whole working loop.
        const testing_support::FifoSwapper swapper(input);
        auto work = std::async(std::launch::async, [&] {
            // The loop stops at 100 successful conversions or at the deadline. `calls` counts
            // every attempt and `converted` only those that returned true.
            for (; converted < kConversions && std::chrono::steady_clock::now() < deadline; ++calls) {
                std::vector<std::string> written;
                converted += Photoveer(input.c_str(), dir.file("out.jpg").c_str(), written, 90, false);
            }
        });
        EXPECT_TRUE(testing_support::endsWithoutBlockingOnPipe(work, swapper.spare(), std::chrono::seconds(30)))
            << "a conversion waited on the pipe";
        EXPECT_GT(swapper.swaps(), 0);
    }
    // Stdout is dropped. Each stderr line must be the refusal message, so the number of lines is
    // the number of refused calls.
    testing::internal::GetCapturedStdout();
    std::istringstream err(testing::internal::GetCapturedStderr());
    // Each call converted the file or refused the pipe it found, nothing else.
    int refused = 0;
    for (std::string line; std::getline(err, line); ++refused)
        ASSERT_EQ(line, "Input file is not an HEIF/AVIF file");
    // Every call either converted or was refused. For example, 120 calls with 100 conversions must
    // leave exactly 20 refusal lines.
    EXPECT_EQ(converted + refused, calls);
    EXPECT_GT(converted, 0);
}

// Another program rewriting the photo cuts it and fills it again while the
// conversion reads it. No call takes the process down (libheif aborts on a
// failed read of image data), and a call that meets bytes gone missing fails
// instead of writing an image with zeros for them. (A read racing the cut
// can also get zeros from the system without coming back short; no reader
// can tell those apart, so the written images are not compared.)
TEST(Photoveer, AnInputCutWhileReadFailsWithoutTakingTheProcessDown)
{
    TempDir dir;
    const std::string input = dir.file("in.heic");
    // A 512x512 image gives the reader many bytes for a cut to fall among.
    HeifFixture::write(input, {.width = 512, .height = 512, .quick = true});
    const std::vector<uint8_t> whole = jpeg_test::readBytes(input);
    // The descriptor is opened without truncation and stays open for the whole test, so the cutter
    // never reopens the file.
    const int fd = ::open(input.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    constexpr int kCalls = 300;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::atomic<bool> stop{false};
    std::atomic<long> cuts{0};
    std::thread cutter([&] {
        // Each round cuts the file, pauses, writes the whole file back, and pauses again. The cut
        // length moves by a seventh of the size, wrapping around: a 7000-byte file is cut to 0,
        // 1000, ..., 6000, then 0 again.
        for (size_t length = 0; !stop; length = (length + whole.size() / 7) % whole.size(), ++cuts) {
            (void)!::ftruncate(fd, static_cast<off_t>(length));
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            (void)!::pwrite(fd, whole.data(), whole.size(), 0);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    int converted = 0;
    int metTheCut = 0;
    int calls = 0;
    // Up to 300 calls or 30 seconds. Any call that printed the cut message must have returned
    // false; other calls may either succeed or fail.
    for (; calls < kCalls && std::chrono::steady_clock::now() < deadline; ++calls) {
        const Outcome run = convert(input, dir.file("out.jpg"));
        converted += run.result;
        if (run.err.find("Input file was cut short while it was read\n") == std::string::npos)
            continue;
        ++metTheCut;
        EXPECT_FALSE(run.result) << "call " << calls;
    }
    stop = true;
    cutter.join();
    ::close(fd);
    // All three counts above zero show that the cutter ran, that some reads saw the whole file,
    // and that at least one read crossed a cut.
    EXPECT_GT(cuts, 0);
    EXPECT_GT(converted, 0);
    EXPECT_GT(metTheCut, 0) << "no call read across a cut in " << calls << " calls";
}

// A null input fails the type check like a missing file and lists nothing. A null output becomes
// an empty name that cannot be opened, yet the call still returns true and lists that empty name,
// because a failed write does not end the conversion.
TEST(Photoveer, TakesNullPathsAsUnusablePaths)
{
    TempDir dir;
    HeifFixture::write(dir.file("in.heic"), {.width = 16, .height = 16});
    std::vector<std::string> written;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Photoveer(nullptr, dir.file("out.jpg").c_str(), written, 90, false));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Input file is not an HEIF/AVIF file\n");
    EXPECT_TRUE(written.empty());

    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_TRUE(Photoveer(dir.file("in.heic").c_str(), nullptr, written, 90, false));
    testing::internal::GetCapturedStdout();
    // The open error names the empty path, which is why nothing stands between "open " and the
    // colon.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Can't open : No such file or directory\ncould not write image\n");
    EXPECT_EQ(written, std::vector<std::string>{""});
}

TEST(Photoveer, ReportsAFileThatLooksLikeHeifButCannotBeRead)
{
    TempDir dir;
    // These bytes pass the type check, so the failure comes from libheif reading the file. Only
    // the start of the message is fixed, since the rest is libheif's own text.
    writeBytes(dir.file("in.heic"), std::string("\0\0\0\x18" "ftypheic\0\0\0\0mif1heic" "\0\0\0\x08junk", 32));
    const Outcome run = convert(dir.file("in.heic"), dir.file("out.jpg"));
    EXPECT_FALSE(run.result);
    EXPECT_TRUE(run.written.empty());
    EXPECT_EQ(run.err.rfind("Could not read HEIF/AVIF file: ", 0), 0u) << run.err;
    EXPECT_EQ(run.err.back(), '\n');
}

TEST(Photoveer, StillSucceedsWhenAFileCannotBeWritten)
{
    TempDir dir;
    HeifFixture::write(dir.file("in.heic"), {.width = 16, .height = 16});
    // The folder is never created, so opening the output fails while decoding succeeds.
    const std::string output = dir.file("missing/out.jpg");
    const Outcome run = convert(dir.file("in.heic"), output);
    EXPECT_TRUE(run.result);
    EXPECT_EQ(run.written, std::vector<std::string>{output});
    EXPECT_EQ(run.err, "Can't open " + output + ": No such file or directory\ncould not write image\n");
}

// The caller learns why each listed file was not written: the write's own
// error, whether the open or a write failed.
TEST(Photoveer, ReportsWhyEachListedFileWasNotWritten)
{
    // Each file holds two equal images, so both entries of the list are checked. The size limit
    // makes a write fail, for the small image only as libjpeg finishes and for the large one while
    // it is still writing.
    const struct {
        const char* name;
        HeifImageSpec image;
        const char* folder;
        size_t sizeLimit; // 0: none
        std::string failure;
    } cases[] = {
        {"written", {.width = 16, .height = 16}, "", 0, ""},
        {"no folder", {.width = 16, .height = 16}, "missing/", 0, std::strerror(ENOENT)},
        {"full as libjpeg finishes", {.width = 16, .height = 16}, "", 256, std::strerror(EFBIG)},
        {"full while libjpeg writes", {.width = 512, .height = 512, .quick = true}, "", 256, std::strerror(EFBIG)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        HeifFixture::write(dir.file("in.heic"), {c.image, c.image});
        const std::string output = dir.file(std::string(c.folder) + "out.jpg");
        std::vector<std::string> written;
        std::vector<std::string> failures;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        bool result = false;
        {
            // The limit is in force only inside this block, around the call, and not for the
            // checks that follow.
            std::optional<testing_support::FileSizeLimit> limit;
            if (c.sizeLimit)
                limit.emplace(c.sizeLimit);
            result = Photoveer(dir.file("in.heic").c_str(), output.c_str(), written, failures, 90, false);
        }
        testing::internal::GetCapturedStdout();
        testing::internal::GetCapturedStderr();
        EXPECT_TRUE(result);
        EXPECT_EQ(written.size(), 2u);
        EXPECT_EQ(failures, std::vector<std::string>(2, c.failure));
        // The first file exists only when no failure was reported for it.
        EXPECT_EQ(fs::exists(written.at(0)), c.failure.empty());
    }
}

TEST(Photoveer, StopsAtAnImageThatCannotBeDecoded)
{
    TempDir dir;
    // Three images, of which only the second is broken. The first is written. The second name is
    // listed before its decode fails, and the third is never reached.
    HeifFixture::write(dir.file("in.heic"), distinctImages(3));
    heif_item_id ids[3] = {};
    {
        // The IDs are read from the untouched file inside a block, so that context is gone before
        // the file is rewritten.
        const auto context = heif_test::openFile(dir.file("in.heic"));
        ASSERT_EQ(heif_context_get_list_of_top_level_image_IDs(context.get(), ids, 3), 3);
    }
    breakItemData(dir.file("in.heic"), ids[1]);
    const Outcome run = convert(dir.file("in.heic"), dir.file("out.jpg"));
    EXPECT_FALSE(run.result);
    EXPECT_EQ(run.written, (std::vector<std::string>{dir.file("out-1.jpg"), dir.file("out-2.jpg")}));
    EXPECT_TRUE(fs::exists(dir.file("out-1.jpg")));
    EXPECT_FALSE(fs::exists(dir.file("out-2.jpg")));
    EXPECT_FALSE(fs::exists(dir.file("out-3.jpg")));
    // The index printed in the message is zero-based, so the second image shows as 1.
    EXPECT_EQ(run.err.rfind("Could not decode image: 1: ", 0), 0u) << run.err;
}

TEST(Photoveer, RefusesTruncatedFilesWithoutWritingAnything)
{
    TempDir dir;
    HeifFixture::write(dir.file("full.heic"), distinctImages(2));
    const std::vector<uint8_t> full = jpeg_test::readBytes(dir.file("full.heic"));
    // Tries about 40 prefixes of a valid two-image file, starting from empty. A 4000-byte file is
    // tried at 0, 100, ..., 3900 bytes. Each prefix must fail before any name is listed, whichever
    // check stops it.
    for (size_t length = 0; length < full.size(); length += std::max<size_t>(1, full.size() / 40)) {
        SCOPED_TRACE(length);
        writeBytes(dir.file("cut.heic"), std::string(full.begin(), full.begin() + static_cast<long>(length)));
        const Outcome run = convert(dir.file("cut.heic"), dir.file("out.jpg"));
        EXPECT_FALSE(run.result);
        EXPECT_TRUE(run.written.empty());
        EXPECT_FALSE(fs::exists(dir.file("out-1.jpg")));
    }
}

TEST(Photoveer, WritesTheDepthImageBesideTheOutputInItsFolder)
{
    const struct {
        const char* output;
        const char* depth;
    } cases[] = {
        {"out.jpg", "out-depth.jpg"},
        {"my.photos/x.jpg", "my.photos/x-depth.jpg"},
        {".Photov/temp.hevc", ".Photov/temp-depth.hevc"},
        {"my.photos/x.y.jpg", "my.photos/x.y-depth.jpg"},
        {"my.photos/noext", "my.photos/noext-depth"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        TempDir dir;
        // The temporary path must contain no dot, so every dot in the output is one the case put
        // there.
        ASSERT_EQ(dir.path().string().find('.'), std::string::npos);
        // The decoy folders are what splitting at a folder's dot would produce; "my.photos/x.jpg"
        // split that way would go into "my-depth.photos". They must stay empty.
        for (const char* folder : {"my.photos", "my-depth.photos", ".Photov", "-depth.Photov"})
            fs::create_directory(dir.path() / folder);
        const Outcome run = convert(HeifFixture::depthFile(), dir.file(c.output));
        EXPECT_TRUE(run.result);
        EXPECT_EQ(run.written, std::vector<std::string>{dir.file(c.output)});
        EXPECT_EQ(run.out, "File contains 1 images\nWritten to " + dir.file(c.output) + "\nDepth image written to "
                               + dir.file(c.depth) + "\n");
        EXPECT_EQ(run.err, "");
        // The fixture's main image is 96 pixels wide and its depth image is 64x64.
        EXPECT_EQ(jpeg_test::decodeFile(dir.file(c.output)).width, 96);
        const jpeg_test::Decoded depth = jpeg_test::decodeFile(dir.file(c.depth));
        EXPECT_EQ(depth.width, 64);
        EXPECT_EQ(depth.height, 64);
        for (const char* folder : {"my-depth.photos", "-depth.Photov"})
            EXPECT_TRUE(fs::is_empty(dir.path() / folder)) << folder;
    }
}

TEST(Photoveer, StopsAtADepthImageThatCannotBeDecoded)
{
    TempDir dir;
    fs::copy_file(HeifFixture::depthFile(), dir.file("in.heic"));
    // Cutting the depth item's data leaves the main image decodable. So out.jpg is written and
    // listed, then the depth decode fails and the call returns false without writing a depth file.
    breakItemData(dir.file("in.heic"), 2, ItemDamage::Cut); // the depth image's item
    const Outcome run = convert(dir.file("in.heic"), dir.file("out.jpg"));
    EXPECT_FALSE(run.result);
    EXPECT_EQ(run.written, std::vector<std::string>{dir.file("out.jpg")});
    EXPECT_EQ(run.out, "File contains 1 images\nWritten to " + dir.file("out.jpg") + "\n");
    EXPECT_EQ(run.err.rfind("Could not decode depth image: ", 0), 0u) << run.err;
    EXPECT_TRUE(fs::exists(dir.file("out.jpg")));
    EXPECT_FALSE(fs::exists(dir.file("out-depth.jpg")));
}

// Mean difference between a decoded JPEG's luma and libheif's own decoding
// (with transformations) of the file's first image.
double distanceFromLibheif(const jpeg_test::Decoded& decoded, const std::string& heic, int step = 1)
{
    // Compares channel 0 with libheif's Y plane and channel 1 with its Cb plane at halved
    // coordinates, every `step`th pixel in each direction. A 40x24 image at step 5 gives 8 x 5 =
    // 40 points. Both differences go into the sum, which is divided by the point count. A size
    // mismatch returns 1000 so the caller's bound fails as well.
    const auto context = heif_test::openFile(heic);
    const auto handle = heif_test::topLevelImage(context.get(), 0);
    const auto expected = heif_test::decode420(handle.get(), false);
    EXPECT_EQ(decoded.width, heif_image_get_width(expected.get(), heif_channel_Y));
    EXPECT_EQ(decoded.height, heif_image_get_height(expected.get(), heif_channel_Y));
    if (decoded.width != heif_image_get_width(expected.get(), heif_channel_Y)
        || decoded.height != heif_image_get_height(expected.get(), heif_channel_Y))
        return 1000;
    double sum = 0;
    int count = 0;
    for (int y = 0; y < decoded.height; y += step) {
        for (int x = 0; x < decoded.width; x += step, ++count) {
            sum += std::abs(decoded.at(x, y, 0) - heif_test::sample(expected.get(), heif_channel_Y, x, y));
            sum += std::abs(decoded.at(x, y, 1) - heif_test::sample(expected.get(), heif_channel_Cb, x / 2, y / 2));
        }
    }
    return sum / count;
}

// The orientation in the output's Exif segment: 0 when it has none.
int writtenOrientation(const std::string& jpeg)
{
    // Only the first APP1 segment is examined.
    const auto app1 = jpeg_test::segmentsWithMarker(jpeg_test::readSegments(jpeg_test::readBytes(jpeg)), 0xE1);
    return app1.empty() ? 0 : testing_support::ExifFixture::orientationOf(app1[0].payload);
}

TEST(Photoveer, WritesEveryImageTurnedAndMirroredAsItIsMeantToBeSeen)
{
    // A 40x24 image: orientations 5 to 8 turn it a quarter, to 24x40.
    const struct {
        int orientation;
        bool exif;
        bool writeExif;
        int width, height;
    } cases[] = {
        {1, false, false, 40, 24}, {6, false, false, 24, 40}, {8, false, true, 24, 40}, {3, false, false, 40, 24},
        {2, false, false, 40, 24}, {4, true, true, 40, 24},  {5, true, false, 24, 40}, {6, true, false, 24, 40},
        {6, true, true, 24, 40},  {7, true, true, 24, 40},   {8, true, true, 24, 40},  {1, true, true, 40, 24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "orientation " << c.orientation << " Exif " << c.exif << " writeExif "
                                        << c.writeExif);
        TempDir dir;
        HeifImageSpec spec = {.width = 40, .height = 24, .orientation = c.orientation};
        if (c.exif)
            spec.exif = testing_support::ExifFixture::item(c.orientation, c.orientation % 2 == 0);
        HeifFixture::write(dir.file("in.heic"), spec);
        const Outcome run = convert(dir.file("in.heic"), dir.file("out.jpg"), 100, c.writeExif);
        ASSERT_TRUE(run.result) << run.err;
        const jpeg_test::Decoded decoded = jpeg_test::decodeFile(dir.file("out.jpg"));
        EXPECT_EQ(decoded.width, c.width);
        EXPECT_EQ(decoded.height, c.height);
        EXPECT_LT(distanceFromLibheif(decoded, dir.file("in.heic")), 3.0);
        EXPECT_EQ(writtenOrientation(dir.file("out.jpg")), c.exif && c.writeExif ? 1 : 0);
    }
}

TEST(Photoveer, ConvertsTheSamplePhotographsUpright)
{
    const struct {
        const char* name;
        int width, height;
    } samples[] = {{"iphone-landscape.heic", 4032, 3024}, {"iphone-portrait.heic", 3024, 4032}};
    // The whole test is skipped unless both photographs are present.
    for (const auto& sample : samples) {
        if (HeifFixture::samplePath(sample.name).empty())
            GTEST_SKIP() << "sample photograph " << sample.name << " absent";
    }
    for (const auto& sample : samples) {
        const std::string input = HeifFixture::samplePath(sample.name);
        for (bool writeExif : {false, true}) {
            SCOPED_TRACE(testing::Message() << sample.name << " writeExif " << writeExif);
            TempDir dir;
            const Outcome run = convert(input, dir.file("photo.jpg"), -1, writeExif);
            ASSERT_TRUE(run.result) << run.err;
            EXPECT_EQ(run.err, "");
            const jpeg_test::Decoded decoded = jpeg_test::decodeFile(dir.file("photo.jpg"));
            EXPECT_EQ(decoded.width, sample.width);
            EXPECT_EQ(decoded.height, sample.height);
            // Every fifth pixel in each direction keeps the large photographs quick, with a
            // tighter bound of 2.0.
            EXPECT_LT(distanceFromLibheif(decoded, input, 5), 2.0);
            EXPECT_EQ(writtenOrientation(dir.file("photo.jpg")), writeExif ? 1 : 0);
            // Writing Exif changes the metadata, so only the plain case is compared byte for byte
            // below.
            if (writeExif)
                continue;
            // Past its metadata segments the file is the one plain scanline writing gives.
            const auto context = heif_test::openFile(input);
            const auto expected = heif_test::decode420(heif_test::topLevelImage(context.get(), 0).get(), false);
            jpeg_test::writeRowByRow(expected.get(), 100, dir.file("rows.jpg"));
            // The equality shows that quality -1 produced the same encoding as a row-by-row
            // libjpeg write at quality 100 of libheif's own decoding.
            EXPECT_TRUE(jpeg_test::fromTables(jpeg_test::readBytes(dir.file("photo.jpg")))
                        == jpeg_test::fromTables(jpeg_test::readBytes(dir.file("rows.jpg"))));
        }
    }
}

} // namespace
