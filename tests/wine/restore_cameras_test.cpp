// The real Velmora.exe and VelmoraRestore.exe under Wine on real camera
// photos, one of each model in tests/cameras, as a user runs them: copied
// into a folder, Velmora.exe once or twice, then VelmoraRestore.exe on the
// files it changed. The bytes, the box and the exit code are judged as the
// core's corpus test judges the core, against the same expected rows.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "patch/patch.h"
#include "restore_support.h"
#include "test_support.h"
#include "tests/core/camera_corpus.h"
#include "user_driver.h"

using namespace velmora_restore_test;
using namespace velmora_test;
using velmora_user::AnsiFromUtf8;
using velmora_user::ShortFolder;
namespace corpus = camera_corpus;

namespace {

const std::string kFolder = VELMORA_CAMERAS_DIR;

// Files per VelmoraRestore.exe run: the lines of this many short paths,
// all not whole, fit its box's list, so each file's outcome is named.
constexpr size_t kFilesARun = 16;

// How many times Velmora's rule changes the photo, run after run.
int TimesChanged(Bytes photo)
{
    int times = 0;
    while (times < corpus::WayCount &&
           RewriteTiffHeader(photo.data(), static_cast<uint32_t>(photo.size())) == Changed)
        times++;
    return times;
}

// One photo of each Maker/Model folder: the first MANIFEST.tsv lists of
// those Velmora's rule changes most often, so that every model's change is
// put back where it has one.
std::vector<size_t> OneAModel(const std::vector<corpus::Photo> &photos, const std::vector<Bytes> &bytes)
{
    std::map<std::string, size_t> chosen;
    std::vector<std::string> models;
    for (size_t i = 0; i < photos.size(); i++) {
        const std::string model = photos[i].file.substr(0, photos[i].file.find('/', photos[i].file.find('/') + 1));
        const auto found = chosen.find(model);
        if (found == chosen.end()) {
            chosen[model] = i;
            models.push_back(model);
        } else if (TimesChanged(bytes[i]) > TimesChanged(bytes[found->second])) {
            found->second = i;
        }
    }
    std::vector<size_t> sample;
    for (const std::string &model : models)
        sample.push_back(chosen[model]);
    return sample;
}

// The outcome a file of the run had: named in the box as not whole, or
// else Restored where its bytes changed.
RestoreOutcome OutcomeSeen(const RestoreRun &run, const std::string &path, bool written)
{
    const std::pair<const char *, RestoreOutcome> named[] = {{kUnproven, Unproven},
                                                             {kPartlyRestored, PartlyRestored}};
    for (const auto &[tag, outcome] : named) {
        const std::string line = "\n" + AnsiFromUtf8(tag) + "  " + path;
        const size_t at = run.box.find(line);
        if (at != std::string::npos && (at + line.size() == run.box.size() || run.box[at + line.size()] == '\n'))
            return outcome;
    }
    return written ? Restored : NothingToRestore;
}

TEST(RestoreCameras, OnePhotoAModelComesBackAsItsExpectedRowSays)
{
    std::string error;
    const std::vector<corpus::Photo> photos = corpus::ReadManifest(kFolder, error);
    ASSERT_EQ("", error);
    std::map<std::string, corpus::Row> expected;
    for (const corpus::Row &row : corpus::ReadTable(kFolder + "/" + corpus::kTableName, error))
        expected[row.file] = row;
    ASSERT_EQ("", error);
    std::vector<Bytes> all(photos.size());
    for (size_t i = 0; i < photos.size(); i++) {
        ASSERT_TRUE(corpus::ReadFile(kFolder + "/" + photos[i].file, all[i])) << photos[i].file;
        ASSERT_EQ(photos[i].size, all[i].size()) << photos[i].file;
    }
    std::vector<corpus::Photo> sample;
    std::vector<Bytes> originals;
    for (size_t i : OneAModel(photos, all)) {
        sample.push_back(photos[i]);
        originals.push_back(all[i]);
        ASSERT_EQ(1u, expected.count(photos[i].file)) << photos[i].file << ": no expected row";
    }

    corpus::Counts counts;
    std::vector<std::string> better;
    for (int way = corpus::Untouched; way < corpus::WayCount; way++) {
        SCOPED_TRACE(corpus::kWayNames[way]);
        ShortFolder folder;
        std::vector<std::string> paths;
        for (size_t i = 0; i < sample.size(); i++) {
            paths.push_back(folder.Path(std::to_string(i) + ".jpg"));
            WriteBytes(paths.back(), originals[i]);
        }
        // The bytes before Velmora.exe's last run and after it, which must
        // be what its rule makes of them.
        std::vector<Bytes> before = originals, inputs = originals;
        for (int run = 1; run <= way; run++) {
            ASSERT_NO_FATAL_FAILURE(RunVelmora(paths));
            before = inputs;
            for (size_t i = 0; i < sample.size(); i++) {
                RewriteTiffHeader(inputs[i].data(), static_cast<uint32_t>(inputs[i].size()));
                ASSERT_EQ(inputs[i], ReadBytes(paths[i])) << sample[i].file << ": not what Velmora's rule makes";
            }
        }
        // A way is taken where Velmora.exe's last run changed the photo
        // (the untouched way always); the others were judged a way before.
        std::vector<size_t> taken;
        for (size_t i = 0; i < sample.size(); i++)
            if (way == corpus::Untouched || inputs[i] != before[i])
                taken.push_back(i);

        for (size_t first = 0; first < taken.size(); first += kFilesARun) {
            const std::vector<size_t> batch(taken.begin() + first,
                                            taken.begin() + std::min(taken.size(), first + kFilesARun));
            std::vector<std::string> batchPaths;
            for (size_t i : batch)
                batchPaths.push_back(paths[i]);
            const RestoreRun run = RunRestore(batchPaths);

            int restored = 0, nothing = 0, unproven = 0;
            std::vector<std::pair<const char *, std::string>> notWhole;
            for (size_t i : batch) {
                const corpus::Photo &photo = sample[i];
                const Bytes output = ReadBytes(paths[i]);
                const RestoreOutcome outcome = OutcomeSeen(run, paths[i], output != inputs[i]);
                restored += outcome == Restored;
                nothing += outcome == NothingToRestore;
                unproven += outcome == Unproven || outcome == PartlyRestored;
                if (outcome == Unproven || outcome == PartlyRestored)
                    notWhole.push_back({outcome == Unproven ? kUnproven : kPartlyRestored, paths[i]});

                const corpus::Faults faults =
                    corpus::Judge(static_cast<corpus::Way>(way), originals[i], inputs[i], output, outcome);
                for (const std::string &fault : faults.sentences)
                    ADD_FAILURE() << photo.file << ", " << corpus::kWayNames[way] << ": " << fault;
                const corpus::Result result{true, outcome, output == originals[i]};
                counts.Add(static_cast<corpus::Way>(way), result, faults);
                const corpus::Result &row = expected[photo.file].ways[way];
                const corpus::Comparison comparison = corpus::Compare(row, result);
                if (comparison == corpus::Comparison::Worse || comparison == corpus::Comparison::OtherWay)
                    ADD_FAILURE() << photo.file << ", " << corpus::kWayNames[way] << ": expected "
                                  << corpus::CellText(row) << ", now " << corpus::CellText(result);
                else if (comparison == corpus::Comparison::Better)
                    better.push_back(photo.file + ", " + corpus::kWayNames[way] + ": expected " +
                                     corpus::CellText(row) + ", now " + corpus::CellText(result));
            }
            // The box counts the files as their bytes and lines show them,
            // names every file not whole, and the exit code says whether any is.
            EXPECT_EQ(Summary(restored, nothing, unproven, 0, notWhole), run.box);
            EXPECT_EQ(notWhole.empty() ? kEveryFileDone : kSomeFileFailed, run.exitCode);
        }
    }
    std::printf("%zu photos, one a model, through the real programs: %s\n", sample.size(),
                corpus::CountsLine(counts).c_str());
    for (const std::string &line : better)
        std::printf("better than its expected row: %s\n", line.c_str());
    if (!better.empty())
        std::printf("rewrite the table with %s\n", corpus::kRewriteCommand);
}

} // namespace
