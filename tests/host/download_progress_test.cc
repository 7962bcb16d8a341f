/*
 * Tests the pure parts of a download: header text, error strings and codes, a string-backed byte
 * sink, and DriveDownload. DriveDownload reads chunks until read_chunk returns 0, then calls
 * finalize, reporting progress, a slow flag and time left to a listener. RunScript replays
 * scripted blocks. Each read appends the block's bytes to the sink and sets the fake clock to the
 * block's reading, so every estimate derives from script numbers.
 */
#include "installer/util/download_progress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace installer {
namespace {

TEST(DownloadTextTest, HeaderBlockAndErrorStrings) {
  base::OsVersionNumbers numbers;
  numbers.major = 10;
  numbers.minor = 0;
  numbers.build = 19045;
  numbers.revision = 3803;
  // The platform version is major.minor.revision; the build number 19045 is left out.
  EXPECT_EQ(DownloadRequestHeaders(numbers),
            "Accept: */*\r\nSec-CH-UA-Platform: \"Windows\"\r\nSec-CH-UA-Platform-Version: \"10.0.3803\"");
  EXPECT_EQ(DownloadStageError("internet_read-", 12002), "internet_read-12002");
  EXPECT_EQ(DownloadStageError("internet_set_file_pointer-", 0), "internet_set_file_pointer-0");
  EXPECT_EQ(FinalQueryInfoError(404, 0), "final_query_info-404-0");
  EXPECT_EQ(FinalQueryInfoError(0, 12150), "final_query_info-0-12150");
  // The code is the decimal after the last '-', so "final_query_info-503-0" gives 0. No dash, no
  // digits, trailing junk or a value above 32 bits all give 0.
  const std::pair<std::string, uint32_t> codes[] = {
      {"internet_open_url-12007", 12007}, {"final_query_info-0-12150", 12150}, {"final_query_info-503-0", 0},
      {"internet_read-4294967295", 0xFFFFFFFFu}, {"internet_read-4294967296", 0}, {"write_file-", 0},
      {"write_file-12x", 0}, {"", 0}, {"12007", 0}};
  for (const auto& [error, code] : codes) EXPECT_EQ(DownloadErrorCode(error), code) << error;
  // Only a landing position equal to the requested offset counts as a resume; 0 and 0xFFFFFFFF do
  // not.
  EXPECT_TRUE(ResumeLandedAt(500, 500));
  EXPECT_FALSE(ResumeLandedAt(500, 0xFFFFFFFF));
  EXPECT_FALSE(ResumeLandedAt(500, 0));
}

TEST(StringByteSinkTest, CountsAndResets) {
  StringByteSink sink;
  EXPECT_TRUE(sink.Write("abc", 3));
  EXPECT_TRUE(sink.Write("de", 2));
  EXPECT_EQ(sink.count(), 5u);
  EXPECT_EQ(sink.bytes(), "abcde");
  // Reset empties the bytes and zeroes the count.
  EXPECT_TRUE(sink.Reset());
  EXPECT_EQ(sink.count(), 0u);
  EXPECT_EQ(sink.bytes(), "");
}

// A scripted download: each block has a size and the clock reading taken after it.
struct Block {
  uint32_t size;
  uint32_t now_ms;
};

// Turns each listener call into text. std::to_string prints floats with six decimals, and the
// time-left kind is printed as its integer value.
class Recorder : public DownloadProgressListener {
 public:
  void SetProgress(float fraction) override { events.push_back("progress " + std::to_string(fraction)); }
  void OnSlowDownload() override { events.push_back("slow"); }
  void SetTimeLeft(int32_t seconds, TimeLeftKind kind) override {
    events.push_back("left " + std::to_string(seconds) + " " + std::to_string(kind));
  }
  std::vector<std::string> events;
};

struct Script {
  std::vector<Block> blocks;
  uint32_t content_length = 0;
  bool final_result = true;
  // -1 never equals a block count, so by default no stop is requested.
  int stop_before_block = -1;
  uint32_t start_ms = 1000;
  size_t next = 0;
  bool finalized = false;
};

// stop_requested is true when the next block index equals stop_before_block, so the stop takes
// effect before that block is read. The clock lambdas capture locals by reference and are valid
// only during this call.
bool RunScript(Script& script, StringByteSink& sink, Recorder* recorder) {
  DownloadSteps steps;
  uint32_t now = script.start_ms;
  steps.now_ms = [&] { return now; };
  steps.read_chunk = [&]() -> uint32_t {
    // Returning 0 ends the read loop and leads to finalize.
    if (script.next >= script.blocks.size()) return 0;
    const Block& block = script.blocks[script.next++];
    // Writes exactly block.size bytes, so sink.count() tracks the blocks read.
    sink.Write(std::string(block.size, 'x').data(), block.size);
    now = block.now_ms;
    return block.size;
  };
  steps.finalize = [&] {
    script.finalized = true;
    return script.final_result;
  };
  steps.content_length = [&] { return script.content_length; };
  steps.stop_requested = [&] { return static_cast<int>(script.next) == script.stop_before_block; };
  return DriveDownload(steps, sink, recorder);
}

TEST(DriveDownloadTest, ReportsProgressAndFinishes) {
  Script script;
  script.content_length = 400;
  script.blocks = {{100, 1500}, {300, 2000}};
  StringByteSink sink;
  Recorder recorder;
  // The 100-byte block gives 100/400 = 0.25. The 300-byte block reaches 1.0 at 2000, only 1 s in,
  // so no kind-1 estimate appears. The end repeats progress 1.0 and reports time left 0 of kind 2.
  EXPECT_TRUE(RunScript(script, sink, &recorder));
  // A download shorter than a minute gets no estimate between the start and the end.
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"progress 0.000000", "left -1 0", "progress 0.250000",
                                                       "progress 1.000000", "progress 1.000000", "left 0 2"}));
}

TEST(DriveDownloadTest, EstimatesOnceAMinuteAndFlagsSlowDownloadsAbove120Seconds) {
  struct Case {
    const char* name;
    std::vector<Block> blocks;
    std::vector<std::string> estimates;
  };
  // 1000 bytes; start at tick 1000.
  const Case cases[] = {
      // Half done at 60 s: 60 s more, 120 s in all: not slow.
      {"exactly 120 s", {{500, 61000}}, {"left 60 1"}},
      // 60 s for 496 bytes: 60.97 s more, truncated to 120 s in all: not slow; 495 bytes: 121 s, slow.
      {"120 s after truncation", {{496, 61000}}, {"left 60 1"}},
      {"121 s", {{495, 61000}}, {"slow", "left 61 1"}},
      // Just under a minute: nothing; then at 60 s; 30 s later nothing; at 120 s again.
      {"refresh",
       {{100, 60999}, {100, 61000}, {100, 91000}, {300, 121000}},
       {"slow", "left 240 1", "slow", "left 80 1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Script script;
    script.content_length = 1000;
    script.blocks = c.blocks;
    StringByteSink sink;
    Recorder recorder;
    // In "refresh", at 61000 there are 200 bytes in 60 s, leaving 800 bytes, which is 240 s more.
    // 300 s in all is slow. At 121000 there are 600 bytes in 120 s, leaving 400 bytes, which is 80
    // s more. 200 s in all is slow again.
    RunScript(script, sink, &recorder);
    std::vector<std::string> estimates;
    for (const std::string& event : recorder.events) {
      // Keeps only slow flags and kind-1 estimates, whose text ends in '1'; the start's kind 0 and
      // the end's kind 2 are dropped.
      if (event == "slow" || (event.rfind("left ", 0) == 0 && event.back() == '1')) estimates.push_back(event);
    }
    EXPECT_EQ(estimates, c.estimates);
  }
}

TEST(DriveDownloadTest, ClockWrapAndOverfullSink) {
  Script script;
  script.start_ms = 0xFFFFF000u;  // the tick count wraps during the download
  script.content_length = 100;
  // Unsigned subtraction from the start reading gives elapsed times of 60000 and 130000 ms despite
  // the wrap. The second block brings 150 bytes against a length of 100. Progress stops at 1.0 and
  // the time left at 0. 130 s in all is slow.
  script.blocks = {{50, 0xFFFFF000u + 60000u}, {100, 0xFFFFF000u + 130000u}};
  StringByteSink sink;
  Recorder recorder;
  RunScript(script, sink, &recorder);
  EXPECT_EQ(recorder.events,
            (std::vector<std::string>{"progress 0.000000", "left -1 0", "progress 0.500000", "left 60 1",
                                      "progress 1.000000", "slow", "left 0 1", "progress 1.000000", "left 0 2"}));
}

TEST(DriveDownloadTest, ResumeUnknownLengthFailureAndStop) {
  {
    SCOPED_TRACE("a resumed sink gets no start report; no length, no progress until the end");
    Script script;
    script.blocks = {{10, 70000}, {10, 200000}};
    StringByteSink sink;
    // Three bytes already in the sink mark a resumed download.
    sink.Write("old", 3);
    Recorder recorder;
    EXPECT_TRUE(RunScript(script, sink, &recorder));
    // Even after 70 s no estimate appears, since there is no length to estimate from.
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"progress 1.000000", "left 0 2"}));
  }
  {
    SCOPED_TRACE("a failed final check reports no end");
    Script script;
    script.final_result = false;
    StringByteSink sink;
    Recorder recorder;
    // With no blocks the first read returns 0. finalize still runs, and its false becomes the
    // result.
    EXPECT_FALSE(RunScript(script, sink, &recorder));
    EXPECT_TRUE(script.finalized);
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"progress 0.000000", "left -1 0"}));
  }
  {
    SCOPED_TRACE("stopped: no final check, the bytes stay");
    Script script;
    script.content_length = 100;
    script.blocks = {{10, 1000}, {10, 1000}, {10, 1000}};
    // The stop is requested before the third block, so two 10-byte blocks stay written. A null
    // listener is accepted.
    script.stop_before_block = 2;
    StringByteSink sink;
    EXPECT_FALSE(RunScript(script, sink, nullptr));
    EXPECT_FALSE(script.finalized);
    EXPECT_EQ(sink.count(), 20u);
  }
}

}  // namespace
}  // namespace installer
