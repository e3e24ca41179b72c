// The real camera photos in tests/cameras, each taken three ways (untouched,
// after one run of Velmora's rule, after two) and restored: what must never
// happen to any of them, and the committed table of what restoring each one
// gave, which a later rule may better but never worsen. Shared by the core's
// test over every photo and the real programs' test under Wine over one
// photo a model. Free of windows.h.
#ifndef VELMORA_TESTS_CAMERA_CORPUS_H
#define VELMORA_TESTS_CAMERA_CORPUS_H

#include <cstdint>
#include <string>
#include <vector>

#include "restore/summary.h"

namespace camera_corpus {

using Bytes = std::vector<uint8_t>;

enum Way { Untouched, OneRun, TwoRuns, WayCount };
extern const char *const kWayNames[WayCount];

// The table of expected rows, in the photos' folder, and the command that
// rewrites it from what the rule gives now.
extern const char kTableName[];
extern const char kRewriteVariable[];
extern const char kRewriteCommand[];

// What restoring a photo one way gave. A way that Velmora's run left as
// the way before (it changed nothing more) is not taken.
struct Result {
    bool taken = false;
    RestoreOutcome outcome = NothingToRestore;
    bool exact = false; // the bytes are the original photo's
};

// One line of the table: a photo's path under the folder, and its ways.
struct Row {
    std::string file;
    Result ways[WayCount];
};

// A cell as the table writes it: "-" for a way not taken, else the outcome's
// name and "exact" or "inexact".
std::string CellText(const Result &result);

// A result's place in the order from best (0) to worst:
// 0 Restored and exact; 1 any other outcome and exact; then inexact:
// 2 PartlyRestored, 3 Unproven (nothing written, and said so),
// 4 NothingToRestore (a change not seen), 5 Restored (claimed, not so).
int Rank(const Result &result);

enum class Comparison { Same, Better, Worse, OtherWay };
// How `actual` stands to `expected`; OtherWay where one of them was not
// taken and the other was: Velmora's rule changed the photo otherwise.
Comparison Compare(const Result &expected, const Result &actual);

// The photos in the folder's MANIFEST.tsv, in its order, with their sizes.
struct Photo {
    std::string file;
    uint64_t size;
};
std::vector<Photo> ReadManifest(const std::string &folder, std::string &error);

// The rows of the table at `path`; `error` says what is wrong with it.
std::vector<Row> ReadTable(const std::string &path, std::string &error);
bool WriteTable(const std::string &path, const std::vector<Row> &rows);

bool ReadFile(const std::string &path, Bytes &bytes);

// What must never happen, whatever the table says, to a photo restored one
// way: `input` is the photo as Velmora's runs left it, `output` as restored.
// Each fault is one sentence.
struct Faults {
    std::vector<std::string> sentences;
    bool wrongValue = false;        // a place written with bytes the original did not hold there
    bool untouchedWritten = false;  // a byte of an untouched photo changed
    bool untouchedUnproven = false; // an untouched photo called Unproven or PartlyRestored
};
Faults Judge(Way way, const Bytes &original, const Bytes &input, const Bytes &output, RestoreOutcome outcome);

// The counts over the photos restored.
struct Counts {
    int taken[WayCount] = {};
    int exact[WayCount] = {}; // Restored and exact
    int wrongValues = 0, untouchedWritten = 0, untouchedUnproven = 0;
    void Add(Way way, const Result &result, const Faults &faults);
};
// "one run: 40 of 75 exact; two runs: 3 of 31; wrong values 0; ..."
std::string CountsLine(const Counts &counts);

} // namespace camera_corpus

#endif
