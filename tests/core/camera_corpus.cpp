/*
 * Reads and writes the corpus files, orders restore results, and judges each single restore.
 * ReadManifest lists the photos and ReadTable parses the committed table of expected cells.
 * WriteTable writes the same layout back, so a rewritten table reads in again. Each cell is a
 * Result: CellText and ParseCell turn it into text and back through kOutcomeNames, and Rank with
 * Compare set an actual result against its expected one. Judge checks a restore byte by byte
 * against the original and the input, and Counts with CountsLine sum the results and faults over
 * all photos.
 */
#include "camera_corpus.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace camera_corpus {

// Indexed by Way, and written in this order as the table's column headers.
const char *const kWayNames[WayCount] = {"untouched", "one run", "two runs"};
const char kTableName[] = "expected_restore.tsv";
const char kRewriteVariable[] = "VELMORA_REWRITE_EXPECTED";
const char kRewriteCommand[] = "VELMORA_REWRITE_EXPECTED=1 ctest --preset native -R CameraCorpus";

namespace {

// The position of each name must equal its RestoreOutcome value, because ParseCell turns an index
// into an outcome and OutcomeName indexes by the outcome.
const char *const kOutcomeNames[] = {"Restored", "NothingToRestore", "Unproven", "PartlyRestored"};
constexpr size_t kOutcomeNameCount = sizeof kOutcomeNames / sizeof kOutcomeNames[0];

// The eight bytes the rewrite leaves where a header stood; Judge treats only windows holding
// exactly these bytes as places a restore may write.
const uint8_t kVelmorasBytes[8] = {0x49, 0x49, 0x2A, 0x00, 0x08, 0x00, 0x00, 0x00};

// A value past the table gets a numbered name instead of an index past its end.
std::string OutcomeName(RestoreOutcome outcome)
{
    return outcome < kOutcomeNameCount ? kOutcomeNames[outcome] : "outcome " + std::to_string(outcome);
}

// Resets result first, so a failed parse leaves a default, untaken Result. The text must hold
// exactly two words, for example "Unproven inexact", which gives taken, Unproven and not exact; a
// third word or an unknown name fails.
bool ParseCell(const std::string &text, Result &result)
{
    result = Result{};
    if (text == "-")
        return true;
    std::istringstream in(text);
    std::string outcome, exact, rest;
    if (!(in >> outcome >> exact) || (in >> rest) || (exact != "exact" && exact != "inexact"))
        return false;
    const auto name = std::find(kOutcomeNames, kOutcomeNames + kOutcomeNameCount, outcome);
    if (name == kOutcomeNames + kOutcomeNameCount)
        return false;
    result = {true, static_cast<RestoreOutcome>(name - kOutcomeNames), exact == "exact"};
    return true;
}

// Starts with one empty field, so an empty line gives one field, a doubled separator gives an
// empty field between, and a trailing separator gives an empty last field.
std::vector<std::string> Split(const std::string &line, char separator)
{
    std::vector<std::string> fields(1);
    for (char c : line)
        if (c == separator)
            fields.emplace_back();
        else
            fields.back().push_back(c);
    return fields;
}

// Four chars hold a space, two digits and the terminator; only the first byte has no leading
// space, so {0x49, 0x2A} gives "49 2A".
std::string Hex(const uint8_t *bytes, size_t count)
{
    std::string text;
    char digits[4];
    for (size_t i = 0; i < count; i++) {
        std::snprintf(digits, sizeof digits, i ? " %02X" : "%02X", bytes[i]);
        text += digits;
    }
    return text;
}

} // namespace

// The exact inverse of ParseCell, so a written table parses back to the same Results.
std::string CellText(const Result &result)
{
    if (!result.taken)
        return "-";
    return OutcomeName(result.outcome) + (result.exact ? " exact" : " inexact");
}

// Unknown outcomes rank 8, after everything. A not-taken result still ranks by its outcome, so
// Compare deals with taken before it ranks.
int Rank(const Result &result)
{
    // Exact first, then inexact from what puts most back or says most
    // plainly that it did not, to what claims a file whole that is not.
    static const int kExact[] = {0, 1, 3, 2};   // Restored, NothingToRestore, Unproven, PartlyRestored
    // Inexact ranks run from 4 for PartlyRestored to 7 for Restored.
    static const int kInexact[] = {7, 6, 5, 4}; // the same
    const int *ranks = result.exact ? kExact : kInexact;
    return result.outcome < kOutcomeNameCount ? ranks[result.outcome] : 8;
}

// Two untaken results are Same. For example, expected Unproven exact ranks 3 and actual Restored
// exact ranks 0, so the answer is Better.
Comparison Compare(const Result &expected, const Result &actual)
{
    if (expected.taken != actual.taken)
        return Comparison::OtherWay;
    if (!expected.taken || Rank(expected) == Rank(actual))
        return Comparison::Same;
    return Rank(actual) < Rank(expected) ? Comparison::Better : Comparison::Worse;
}

// Returns false when the stream went bad without reaching its end, as when the file could not be
// opened.
bool ReadFile(const std::string &path, Bytes &bytes)
{
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return in.good() || in.eof();
}

std::vector<Photo> ReadManifest(const std::string &folder, std::string &error)
{
    std::vector<Photo> photos;
    std::ifstream in(folder + "/MANIFEST.tsv");
    std::string line;
    // The first line must begin with "file" and a tab; otherwise error is set and the list comes
    // back empty.
    if (!std::getline(in, line) || line.rfind("file\t", 0) != 0) {
        error = "no MANIFEST.tsv with its header in " + folder;
        return photos;
    }
    while (std::getline(in, line)) {
        const std::vector<std::string> fields = Split(line, '\t');
        // Any malformed row discards every photo read so far; field 0 is the path and field 4 the
        // size, and std::stoull throws on a size that is not a number.
        if (fields.size() != 5) {
            error = "MANIFEST.tsv: not 5 fields: " + line;
            return {};
        }
        photos.push_back({fields[0], std::stoull(fields[4])});
    }
    return photos;
}

std::vector<Row> ReadTable(const std::string &path, std::string &error)
{
    std::vector<Row> rows;
    std::ifstream in(path);
    if (!in) {
        error = "no table at " + path;
        return rows;
    }
    std::string line;
    while (std::getline(in, line)) {
        // Blank lines, # comments and the header line are skipped, so the file WriteTable produces
        // reads back.
        if (line.empty() || line[0] == '#' || line.rfind("file\t", 0) == 0)
            continue;
        const std::vector<std::string> fields = Split(line, '\t');
        Row row;
        // A row needs the path plus one cell per way; the loop stops at the first cell that fails
        // to parse, and a bad row empties the whole result. Duplicate paths are all returned.
        bool read = fields.size() == 1 + WayCount;
        for (int way = 0; read && way < WayCount; way++)
            read = ParseCell(fields[1 + way], row.ways[way]);
        if (!read) {
            error = "not a row: " + line;
            return {};
        }
        row.file = fields[0];
        rows.push_back(row);
    }
    return rows;
}

bool WriteTable(const std::string &path, const std::vector<Row> &rows)
{
    std::ofstream out(path, std::ios::binary);
    // The comment block and the header line both match the lines ReadTable skips.
    out << "# Restoring each photo of this folder as VelmoraRestore does: untouched, after one run of\n"
           "# Velmora's rule, after two (\"-\": that run changed nothing more). The outcome, and whether\n"
           "# the bytes are the original's. Rewritten from the rule of the day by\n"
           "#   "
        << kRewriteCommand << "\nfile";
    for (const char *way : kWayNames)
        out << '\t' << way;
    out << '\n';
    for (const Row &row : rows) {
        out << row.file;
        for (const Result &result : row.ways)
            out << '\t' << CellText(result);
        out << '\n';
    }
    // True only if every write and the flush succeeded.
    return static_cast<bool>(out.flush());
}

Faults Judge(Way way, const Bytes &original, const Bytes &input, const Bytes &output, RestoreOutcome outcome)
{
    Faults faults;
    // A length change gives this single sentence: a wrong value for a run, or a write to the photo
    // when it was untouched.
    if (output.size() != input.size() || input.size() != original.size()) {
        faults.sentences.push_back("the length changed");
        faults.wrongValue = way != Untouched;
        faults.untouchedWritten = way == Untouched;
        return faults;
    }
    // The restore writes only over Velmora's eight bytes, and the header it
    // writes starts 4D 4D, so each write shows in full at such a place.
    std::vector<bool> overVelmorasBytes(input.size());
    bool wrong = false;
    // Looks only at windows where the input holds the rule's eight bytes and the output differs
    // somewhere inside; all eight bytes of such a window are then marked as a permitted write, and
    // the output there must equal the original.
    for (size_t k = 0; k + 8 <= input.size(); k++) {
        if (!std::equal(kVelmorasBytes, kVelmorasBytes + 8, input.begin() + k) ||
            std::equal(input.begin() + k, input.begin() + k + 8, output.begin() + k))
            continue;
        std::fill(overVelmorasBytes.begin() + k, overVelmorasBytes.begin() + k + 8, true);
        if (!std::equal(output.begin() + k, output.begin() + k + 8, original.begin() + k)) {
            wrong = true;
            faults.sentences.push_back("at " + std::to_string(k) + " it wrote " + Hex(&output[k], 8) +
                                       " where the original holds " + Hex(&original[k], 8));
        }
    }
    // Any other changed byte is a fault; only the first is reported.
    for (size_t i = 0; i < input.size(); i++)
        if (output[i] != input[i] && !overVelmorasBytes[i]) {
            wrong = true;
            faults.sentences.push_back("it wrote at " + std::to_string(i) + ", where Velmora's bytes do not stand");
            break;
        }
    const bool exact = output == original;
    if (way == Untouched) {
        faults.untouchedWritten = output != input;
        // An untouched photo must come back as NothingToRestore or Restored, never Unproven or
        // PartlyRestored.
        faults.untouchedUnproven = outcome == Unproven || outcome == PartlyRestored;
        if (faults.untouchedWritten)
            faults.sentences.push_back("a photo Velmora did not change was written");
        if (faults.untouchedUnproven)
            faults.sentences.push_back("a photo Velmora did not change is called " + OutcomeName(outcome));
    } else {
        faults.wrongValue = wrong;
        // For a run, getting the original back exactly while reporting another outcome is a fault.
        if (exact && outcome != Restored)
            faults.sentences.push_back("the original again, but reported " + OutcomeName(outcome));
    }
    // Applies to every way: a Restored claim requires exact bytes.
    if (outcome == Restored && !exact)
        faults.sentences.push_back("reported Restored, but the bytes are not the original's");
    return faults;
}

void Counts::Add(Way way, const Result &result, const Faults &faults)
{
    // Each bool adds 0 or 1; exact counts only a taken result that is both Restored and exact.
    taken[way] += result.taken;
    exact[way] += result.taken && result.outcome == Restored && result.exact;
    wrongValues += faults.wrongValue;
    untouchedWritten += faults.untouchedWritten;
    untouchedUnproven += faults.untouchedUnproven;
}

std::string CountsLine(const Counts &counts)
{
    // Prints only the two runs' exact counts and the three fault totals; the untouched counts are
    // summed but never shown.
    return "one run: " + std::to_string(counts.exact[OneRun]) + " of " + std::to_string(counts.taken[OneRun]) +
           " exact; two runs: " + std::to_string(counts.exact[TwoRuns]) + " of " +
           std::to_string(counts.taken[TwoRuns]) + "; wrong values " + std::to_string(counts.wrongValues) +
           "; untouched written " + std::to_string(counts.untouchedWritten) + "; untouched unproven " +
           std::to_string(counts.untouchedUnproven);
}

} // namespace camera_corpus
