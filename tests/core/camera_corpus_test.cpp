// Every real camera photo in tests/cameras through the core: untouched,
// after one run of Velmora's rule and after two, each restored as
// VelmoraRestore does. Never a wrong value, never a write to a photo Velmora
// did not change, Restored exactly when the bytes are the original's, and
// no photo worse than its row in the committed table. With
// VELMORA_REWRITE_EXPECTED=1 the table is rewritten from today's results
// (the faults above still fail the test).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "camera_corpus.h"
#include "patch/patch.h"
#include "restore_walk.h"

using namespace camera_corpus;

namespace {

const std::string kFolder = VELMORA_CAMERAS_DIR;

// The photo restored each way, as Velmora's runs leave it; each way's
// faults are reported as they are found.
Row TakeThreeWays(const std::string &file, const Bytes &original, Counts &counts)
{
    Row row{file, {}};
    Bytes input = original;
    for (int way = Untouched; way < WayCount; way++) {
        if (way != Untouched &&
            RewriteTiffHeader(input.data(), static_cast<uint32_t>(input.size())) != Changed)
            continue;
        Bytes output = input;
        const RestoreOutcome outcome =
            OutcomeOf(RestoreAsTheProgramDoes(output.data(), static_cast<uint32_t>(output.size())));
        const Faults faults = Judge(static_cast<Way>(way), original, input, output, outcome);
        for (const std::string &fault : faults.sentences)
            ADD_FAILURE() << file << ", " << kWayNames[way] << ": " << fault;
        row.ways[way] = {true, outcome, output == original};
        counts.Add(static_cast<Way>(way), row.ways[way], faults);
    }
    return row;
}

std::string Cells(const Row &row)
{
    std::string text;
    for (int way = Untouched; way < WayCount; way++)
        text += std::string(way ? "; " : "") + kWayNames[way] + " " + CellText(row.ways[way]);
    return text;
}

TEST(CameraCorpus, EveryPhotoRestoresAtLeastAsWellAsItsExpectedRow)
{
    std::string error;
    const std::vector<Photo> photos = ReadManifest(kFolder, error);
    ASSERT_EQ("", error);
    ASSERT_FALSE(photos.empty());
    const std::string tablePath = kFolder + "/" + kTableName;
    const bool rewrite = std::getenv(kRewriteVariable) && std::string(std::getenv(kRewriteVariable)) == "1";
    std::map<std::string, Row> expected;
    for (const Row &row : ReadTable(tablePath, error))
        expected[row.file] = row;
    if (!rewrite)
        ASSERT_EQ("", error) << "write it with " << kRewriteCommand;

    Counts counts;
    std::vector<Row> rows;
    std::vector<std::string> better;
    for (const Photo &photo : photos) {
        Bytes original;
        ASSERT_TRUE(ReadFile(kFolder + "/" + photo.file, original)) << photo.file;
        ASSERT_EQ(photo.size, original.size()) << photo.file << ": not the photo MANIFEST.tsv lists";
        rows.push_back(TakeThreeWays(photo.file, original, counts));
        const Row &row = rows.back();
        const auto found = expected.find(photo.file);
        if (found == expected.end()) {
            if (!rewrite)
                ADD_FAILURE() << photo.file << ": no expected row";
            continue;
        }
        bool worse = false, improved = false;
        for (int way = Untouched; way < WayCount; way++) {
            const Comparison comparison = Compare(found->second.ways[way], row.ways[way]);
            worse = worse || comparison == Comparison::Worse || comparison == Comparison::OtherWay;
            improved = improved || comparison == Comparison::Better;
        }
        if (worse && !rewrite)
            ADD_FAILURE() << photo.file << ": worse than its expected row\n  expected: " << Cells(found->second)
                          << "\n  now:      " << Cells(row);
        else if (improved)
            better.push_back(photo.file + "\n  expected: " + Cells(found->second) + "\n  now:      " + Cells(row));
        expected.erase(found);
    }
    if (!rewrite)
        for (const auto &[file, row] : expected)
            ADD_FAILURE() << file << ": an expected row for a photo not in MANIFEST.tsv";

    std::printf("%zu photos: %s\n", photos.size(), CountsLine(counts).c_str());
    for (const std::string &line : better)
        std::printf("better than its expected row: %s\n", line.c_str());
    if (rewrite) {
        ASSERT_TRUE(WriteTable(tablePath, rows)) << tablePath;
        std::printf("rewrote %s\n", tablePath.c_str());
    } else if (!better.empty()) {
        std::printf("the table expects less of %zu of the photos; rewrite it with\n  %s\n", better.size(),
                    kRewriteCommand);
    }
}

} // namespace
