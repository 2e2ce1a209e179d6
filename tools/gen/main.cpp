// tabulon-gen: writes a data folder of made-up but self-consistent data for benchmarks and load tests.
// Same arguments, same bytes: everything is drawn from one splitmix64 stream.
#include "words.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <iterator>
#include <unordered_set>
#include <vector>

namespace {

using namespace gen;

constexpr const char *kUsage =
    "usage: tabulon-gen OUTDIR [--schedule N] [--serials M] [--seed S]\n"
    "                          [--kinds K] [--groups G] [--instruments I] [--year Y]\n"
    "Writes the ten .txt files and config.ini of a data folder into OUTDIR (created if missing).\n"
    "Defaults: --schedule 100000 --serials 500000 --seed 2027 --kinds 40 --groups 400\n"
    "          --instruments 20000 --year 2027\n";

// Where each kind of measurement in kKinds is usually taken: index into kPlaces.
constexpr int kHomePlace[] = {2, 2, 4, 5, 0, 6, 1, 3, 3, 8, 6, 8};
// Row generation indexes kHomePlace by a kind's base, so every base kind in kKinds needs an entry
// here.
static_assert(std::size(kHomePlace) == std::size(kKinds));

// Last verification dates are never later than this day, so they are in the past.
constexpr int kLastDateLimit = 2025 * 10000 + 11 * 100 + 28;

// Thrown for bad word-list text, identifier collisions, impossible option combinations and file
// errors; main prints the message and exits with 1.
struct Error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The splitmix64 step: each call adds a fixed constant to the state and scrambles the sum, so one
// seed always yields the same sequence.
class Rng {
public:
    explicit Rng(uint64_t seed) : state_(seed) {}
    uint64_t next()
    {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Draws in [0, n) by remainder. An n of 0 gives 0 without drawing, so the stream does not
    // advance.
    uint64_t below(uint64_t n) { return n ? next() % n : 0; }
    // True with p percent chance in steps of a tenth: percent(2) is true for draws 0..19 of
    // 0..999.
    bool percent(unsigned p) { return below(1000) < p * 10; }
    template <class T> const T &pick(const std::vector<T> &v) { return v[below(v.size())]; }

private:
    uint64_t state_;
};

// Builds a braced, upper-case GUID from two draws.
std::string guid(Rng &rng)
{
    // Forces the top nibble of the third group to 4.
    const uint64_t a = (rng.next() & ~0xF000ull) | 0x4000ull;                    // version 4
    // Sets the top two bits of the fourth group to binary 10.
    const uint64_t b = (rng.next() & ~(0xCull << 60)) | (0x8ull << 60);         // RFC 4122 variant
    char buf[40];
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%04X-%012llX}", unsigned(a >> 32),
                  unsigned(a >> 16) & 0xFFFF, unsigned(a) & 0xFFFF, unsigned(b >> 48),
                  static_cast<unsigned long long>(b & 0xFFFFFFFFFFFFull));
    return buf;
}

// Windows-1251 bytes for the characters the word lists use; anything else is a mistake in them.
std::string cp1251(const QString &s)
{
    std::string out;
    out.reserve(size_t(s.size()));
    for (QChar qc : s) {
        const char16_t c = qc.unicode();
        // ASCII passes through unchanged. The Cyrillic block А..я is contiguous in both encodings,
        // so U+0410 becomes 0xC0 and U+044F becomes 0xFF.
        if (c < 0x80)
            out.push_back(char(c));
        else if (c >= 0x0410 && c <= 0x044F)
            out.push_back(char(0xC0 + (c - 0x0410)));
        else switch (c) {
            case 0x0401: out.push_back(char(0xA8)); break;   // Ё
            case 0x0451: out.push_back(char(0xB8)); break;   // ё
            case 0x2116: out.push_back(char(0xB9)); break;   // №
            // These four have the same code in Windows-1251 as in Unicode, so their low byte is
            // written as it is.
            case 0x00AB: case 0x00BB: case 0x00B0: case 0x00B7: out.push_back(char(c)); break;  // « » ° ·
            case 0x2013: out.push_back(char(0x96)); break;   // –
            case 0x2014: out.push_back(char(0x97)); break;   // —
            default:
                // Throwing here stops generation before any unencodable text reaches a file.
                throw Error("character U+" + QString::number(c, 16).toUpper().toStdString()
                            + " has no Windows-1251 code in \"" + s.toStdString() + '"');
        }
    }
    return out;
}

// A value that is checked once against the rules of the format before it is ever written.
std::string text(const QString &s, int limit, const char *column)
{
    // The limit is checked on the encoded bytes, so one Cyrillic letter counts as one.
    std::string v = cp1251(s);
    // '|' separates values and bytes below 0x20 would break lines, so neither may appear. Neither
    // may a leading or trailing space.
    const bool badChar = std::any_of(v.begin(), v.end(), [](char c) { return c == '|' || (unsigned char)c < 0x20; });
    if (badChar || int(v.size()) > limit || (!v.empty() && (v.front() == ' ' || v.back() == ' ')))
        throw Error(std::string(column) + " value not allowed: \"" + s.toStdString() + '"');
    return v;
}
std::string text(const char *utf8, int limit, const char *column) { return text(QString::fromUtf8(utf8), limit, column); }

// QString::split keeps empty parts, so an empty list gives one empty string that pick can return.
std::vector<QString> split(const char *list)
{
    std::vector<QString> out;
    for (const QString &part : QString::fromUtf8(list).split(QLatin1Char('|')))
        out.push_back(part);
    return out;
}

// Buffered output of one table; a value is always followed by '|', a line by LF.
class Table {
public:
    // Opens the file in binary mode, so lines end in a bare LF. The header is written as the first
    // line, with each column name ended by '|'.
    Table(const QString &dir, const char *name, std::initializer_list<const char *> header)
        : path_(QDir(dir).filePath(QString::fromLatin1(name)))
    {
        file_ = std::fopen(QFile::encodeName(path_).constData(), "wb");
        if (!file_)
            throw Error("cannot create " + path_.toStdString() + ": " + std::strerror(errno));
        // Leaves room for a full flush threshold plus one more line, so appends rarely reallocate.
        buf_.reserve(kFlushAt + 4096);
        for (const char *h : header)
            add(h);
        end();
    }
    // Closes without flushing. A table abandoned by an exception keeps only what was already
    // flushed, and only close() reports write errors.
    ~Table() { if (file_) std::fclose(file_); }

    // Every value, empty ones included, is ended by '|': add("a").add("").end() gives "a||\n".
    Table &add(std::string_view v) { buf_.append(v); buf_.push_back('|'); return *this; }
    Table &add(long long n)
    {
        char tmp[24];
        const auto r = std::to_chars(tmp, tmp + sizeof tmp, n);
        return add(std::string_view(tmp, size_t(r.ptr - tmp)));
    }
    // ymd is yyyymmdd and is written as dd.mm.yyyy: 20250307 gives "07.03.2025", and 0 gives an
    // empty cell.
    Table &date(int ymd)
    {
        if (!ymd)
            return add(std::string_view());
        char tmp[32];
        std::snprintf(tmp, sizeof tmp, "%02d.%02d.%04d", ymd % 100, ymd / 100 % 100, ymd / 10000);
        return add(std::string_view(tmp, 10));
    }
    // Lines gather in the buffer until it reaches kFlushAt (1 MiB), then go out in one fwrite.
    void end()
    {
        buf_.push_back('\n');
        if (buf_.size() >= kFlushAt)
            flush();
    }
    // Call this once when the table is done to write the rest and catch errors. It returns all
    // bytes written, header included.
    uint64_t close()
    {
        flush();
        const bool ok = std::fclose(file_) == 0;
        file_ = nullptr;
        if (!ok)
            throw Error("cannot write " + path_.toStdString() + ": " + std::strerror(errno));
        return bytes_;
    }

private:
    static constexpr size_t kFlushAt = 1 << 20;
    void flush()
    {
        if (!buf_.empty() && std::fwrite(buf_.data(), 1, buf_.size(), file_) != buf_.size())
            throw Error("cannot write " + path_.toStdString() + ": " + std::strerror(errno));
        bytes_ += buf_.size();
        buf_.clear();
    }
    QString path_;
    std::FILE *file_ = nullptr;
    std::string buf_;
    uint64_t bytes_ = 0;
};

// The defaults match kUsage, and main checks each option against its own range.
struct Options {
    QString outDir;
    long long schedule = 100000, serials = 500000, kinds = 40, groups = 400, instruments = 20000, year = 2027;
    uint64_t seed = 2027;
};

struct Named { std::string id, name; };
struct Kind { std::string id, name; int base; };
struct Group { int kind; std::string id, name; int base; };
struct Instrument { int group; std::string id, name, model; int period; std::string cls, low, high, unit; };

// Each int is an index into the catalogue vectors that run builds.
struct Row {
    int inst, branch, month, sphere, place, sicat, service;  // branch -1: no branch
    int count, defective, lastDate, note;                    // defective, note -1: empty; lastDate 0: empty
    // serials is the number of vendor_numbers lines for the row; style indexes kStyleCapacity.
    int serials, style;
    uint8_t edited;                                          // bit i: Custom field i differs from the catalogue
    uint64_t serialBase;
};

// Serial number formats: how many distinct numbers each can spell.
constexpr uint64_t kStyleCapacity[] = {10000000, 10000, 10000, 10000, 1000000, 1000000, 1000000000000ull};

// Spells n in the given style into tmp and returns a view of tmp, which the next call with the
// same buffer overwrites. base fixes the prefix, so one row keeps one prefix: style 2 with base 5
// and n 42 gives "SN15-0042".
std::string_view serialNumber(int style, uint64_t base, uint64_t n, char (&tmp)[32])
{
    static const char letters[] = "\xC0\xC1\xC2\xC3\xC4\xC5\xCA\xCC";  // А Б В Г Д Е К М in Windows-1251
    int len = 0;
    switch (style) {
    case 0: len = std::snprintf(tmp, sizeof tmp, "%07llu", (unsigned long long)n); break;
    case 1: len = std::snprintf(tmp, sizeof tmp, "%c-%04llu", letters[base % 8], (unsigned long long)n); break;
    case 2: len = std::snprintf(tmp, sizeof tmp, "SN%02u-%04llu", unsigned(base % 23 + 10), (unsigned long long)n); break;
    case 3: len = std::snprintf(tmp, sizeof tmp, "%u/%04llu", unsigned(base % 24 + 1), (unsigned long long)n); break;
    case 4: len = std::snprintf(tmp, sizeof tmp, "20%02u%06llu", unsigned(base % 10 + 15), (unsigned long long)n); break;
    case 5: len = std::snprintf(tmp, sizeof tmp, "%c%c%06llu", 'A' + int(base % 7), 'K' + int(base / 7 % 9), (unsigned long long)n); break;
    default: len = std::snprintf(tmp, sizeof tmp, "%llu", (unsigned long long)n); break;
    }
    return std::string_view(tmp, size_t(len));
}

// Returns year*100+month for the month that lies the given number of months before month m of year
// y: monthsBack(2027, 1, 1) gives 202612.
int monthsBack(int y, int m, int months) { const int k = y * 12 + (m - 1) - months; return k / 12 * 100 + k % 12 + 1; }

// Builds every catalogue and row in memory, then writes the files, fills summary and returns the
// bytes written. All draws come from one stream in a fixed order, so moving, adding or removing a
// draw changes all later data for the same seed.
uint64_t run(const Options &o, QString *summary)
{
    Rng rng(o.seed);
    std::unordered_set<std::string> ids;
    // Identifiers must be unique across all tables. A repeat aborts instead of retrying.
    auto newId = [&] {
        std::string id = guid(rng);
        if (!ids.insert(id).second)
            throw Error("identifier collision, try another --seed");
        return id;
    };
    constexpr int kBases = int(std::size(kKinds));
    // Counts a base kind's groups: entries up to the first null group name, at most six.
    auto groupCount = [](int base) { int n = 0; while (n < 6 && kKinds[base].groups[n].group) ++n; return n; };

    // Catalogues.
    std::vector<Kind> kinds;
    // Kinds cycle through the base kinds, and later rounds get a number. With 12 bases, kind 13
    // reuses base 1 as "name (2)".
    for (int k = 0; k < o.kinds; ++k) {
        QString name = QString::fromUtf8(kKinds[k % kBases].name);
        if (k >= kBases)
            name += QStringLiteral(" (%1)").arg(k / kBases + 1);
        kinds.push_back({newId(), text(name, 50, "measure_type_name"), k % kBases});
    }
    std::vector<Group> groups;
    for (long long g = 0; g < o.groups; ++g) {
        // Groups are spread evenly over kinds. With 40 kinds and 400 groups, group 25 falls to
        // kind 2, whose first group (firstOfKind) is 20, so j is 5.
        const int kind = int(g * o.kinds / o.groups);
        const int firstOfKind = int((kind * o.groups + o.kinds - 1) / o.kinds);
        const int j = int(g) - firstOfKind, base = kinds[kind].base, n = groupCount(base);
        // The qualifier index combines the round through the base's groups, the kind's round
        // number and a random 0 or 1.
        const int q = (j / n + kind / kBases * 5 + int(rng.below(2))) % int(std::size(kGroupQualifiers));
        QString name = QString::fromUtf8(kKinds[base].groups[j % n].group);
        // A qualifier is added when the base's group names come round again (j ≥ n) or the kind is
        // itself a numbered repeat.
        if (j >= n || kind >= kBases)
            name += QLatin1Char(' ') + QString::fromUtf8(kGroupQualifiers[q]);
        // base here is the group's index in its base kind's group list, used below to find its
        // words.
        groups.push_back({kind, newId(), text(name, 70, "instrument_category_name"), j % n});
    }
    std::vector<Instrument> instruments;
    for (long long i = 0; i < o.instruments; ++i) {
        // Instruments are spread evenly over groups the same way groups are spread over kinds.
        const int g = int(i * o.groups / o.instruments);
        const GroupWords &w = kKinds[kinds[groups[g].kind].base].groups[groups[g].base];
        const auto prefixes = split(w.prefixes), numbers = split(w.numbers), classes = split(w.classes),
                   ranges = split(w.ranges), periods = split(w.periods);
        const QString name = QString::fromUtf8(w.noun) + QString::fromUtf8(kInstrumentSuffixes[rng.below(std::size(kInstrumentSuffixes))]);
        QString model;
        // 2% of instruments get no model.
        if (!rng.percent(2)) {
            model = rng.pick(prefixes);
            model += rng.percent(70) ? QLatin1Char('-') : QLatin1Char(' ');
            model += rng.pick(numbers);
            model += QString::fromUtf8(kModelSuffixes[rng.below(std::size(kModelSuffixes))]);
        }
        // A range entry is "low;high". 1% of instruments get no range and no unit, and a further
        // 2% lack only the low bound.
        const QStringList range = rng.pick(ranges).split(QLatin1Char(';'));
        const bool noRange = rng.percent(1);
        // Every value passes through text() here, so length and character rules are checked once
        // before anything is written.
        instruments.push_back({g, newId(), text(name, 255, "instrument_name"), text(model, 255, "instrument_model"),
                               rng.pick(periods).toInt(), text(rng.percent(3) ? QString() : rng.pick(classes), 20, "precision_class"),
                               text(noRange || rng.percent(2) ? QString() : range.value(0), 20, "low_range"),
                               text(noRange ? QString() : range.value(1), 20, "high_range"),
                               text(noRange ? "" : w.unit, 10, "unit")});
    }
    // One entry per word-list item, each with a fresh identifier.
    auto named = [&](auto &list, int limit, const char *column) {
        std::vector<Named> out;
        for (const char *n : list)
            out.push_back({newId(), text(n, limit, column)});
        return out;
    };
    const auto spheres = named(kSpheres, 70, "maintenance_type_name");
    const auto places = named(kPlaces, 30, "service_place_name");
    const auto sicats = named(kSiCategories, 30, "si_category_name");
    const auto services = named(kServices, 30, "service_name");
    std::vector<Named> branches;
    // 24 branches: 14 numbered shops, each with one of ten branch kinds, then ten names from
    // kBranchServices.
    for (int i = 0; i < 24; ++i) {
        const QString name = i < 14 ? QStringLiteral("Цех № %1 (%2)").arg(i + 1).arg(QString::fromUtf8(kBranchKinds[i % 10]))
                                    : QString::fromUtf8(kBranchServices[i - 14]);
        branches.push_back({newId(), text(name, 255, "client_branch_name")});
    }
    std::vector<std::string> scheduleNotes, serialNotes;
    for (const char *n : kScheduleNotes)
        scheduleNotes.push_back(text(n, 1000, "notes"));
    for (const char *n : kSerialNotes)
        serialNotes.push_back(text(n, 128, "notes"));

    // Schedule rows with distinct keys.
    std::vector<Row> rows;
    rows.reserve(size_t(o.schedule));
    std::unordered_set<uint64_t> keys;
    keys.reserve(size_t(o.schedule) * 2);
    long long tries = 0;
    // Each try draws a full key, and a duplicate is drawn again. The try limit ends the loop when
    // there are too few instruments to give enough distinct keys.
    while ((long long)rows.size() < o.schedule) {
        if (++tries > o.schedule * 20 + 1000)
            throw Error("cannot find enough distinct schedule keys; use more --instruments");
        Row r{};
        r.inst = int(rng.below(instruments.size()));
        r.branch = rng.percent(1) ? -1 : int(rng.below(branches.size()));
        // Month 0 (no month) for 0.3% of rows.
        r.month = rng.below(1000) < 3 ? 0 : int(rng.below(12)) + 1;
        // 30% of rows take the last sphere outright; the rest draw evenly among all spheres, the
        // last included.
        r.sphere = rng.percent(30) ? int(std::size(kSpheres)) - 1 : int(rng.below(std::size(kSpheres)));
        const unsigned c = unsigned(rng.below(100));
        // Category 0 for 88% of rows, 1 for 4%, 2 for 5% and 3 for 3%.
        r.sicat = c < 88 ? 0 : c < 92 ? 1 : c < 97 ? 2 : 3;
        // Rows of the last sphere mostly use service 1; all others mostly use service 0.
        r.service = r.sphere == int(std::size(kSpheres)) - 1 ? (rng.percent(80) ? 1 : int(rng.below(std::size(kServices))))
                                                            : (rng.percent(92) ? 0 : int(rng.below(std::size(kServices))));
        // 70% of rows use the home place of the instrument's base kind.
        r.place = rng.percent(70) ? kHomePlace[kinds[groups[instruments[r.inst].group].kind].base] : int(rng.below(std::size(kPlaces)));
        // Packs the seven key fields at fixed bit offsets, with branch shifted up by one so that
        // "no branch" is 0. A number already in keys means a repeated key.
        const uint64_t key = uint64_t(r.inst) << 28 | uint64_t(r.branch + 1) << 20 | uint64_t(r.month) << 16
                             | uint64_t(r.sphere) << 12 | uint64_t(r.sicat) << 8 | uint64_t(r.service) << 4 | uint64_t(r.place);
        if (!keys.insert(key).second)
            continue;
        // The draws from here on happen only for accepted rows.
        r.defective = rng.percent(88) ? -1 : int(rng.below(4));
        if (rng.percent(85)) {
            // A period below 1 counts as 1, so the loop below still moves back.
            const int period = std::max(1, instruments[r.inst].period);
            // Steps back from the scheduled month (June when there is none) by the check period
            // until the first of that month is on or before kLastDateLimit. For year 2027, month 3
            // and period 12, 202603 is too late and 202503 passes, giving day 1..28 of March 2025.
            int ym = monthsBack(int(o.year), r.month ? r.month : 6, period);
            while (ym * 100 + 1 > kLastDateLimit)
                ym = monthsBack(ym / 100, ym % 100, period);
            r.lastDate = ym * 100 + int(rng.below(28)) + 1;
        }
        r.note = rng.percent(10) ? int(rng.below(scheduleNotes.size())) : -1;
        // 2% of rows have exactly one of the four Custom fields edited.
        if (rng.percent(2))
            r.edited = uint8_t(1u << rng.below(4));
        rows.push_back(r);
    }

    // Serial numbers spread evenly, then shuffled a little between neighbouring rows.
    if (o.serials && rows.empty())
        throw Error("--serials needs at least one schedule row");
    // The division needs schedule rows, which the check above ensures when there are serials. The
    // remainder goes to the first rows: 7 serials over 3 rows gives 3, 2, 2.
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i].serials = int(o.serials / o.schedule + ((long long)i < o.serials % o.schedule ? 1 : 0));
    // In each pair, up to half of the first row's numbers move to the second. The total stays
    // o.serials and no count goes negative.
    for (size_t i = 0; i + 1 < rows.size(); i += 2) {
        const int d = int(rng.below(uint64_t(rows[i].serials) / 2 + 1));
        rows[i].serials -= d;
        rows[i + 1].serials += d;
    }
    for (Row &r : rows) {
        // count_perfect is at least 1 and at least the number of serials: equal for 80% of rows, 1
        // to 3 more for the rest. The check made while writing relies on this.
        r.count = std::max(1, r.serials + (rng.percent(80) ? 0 : int(rng.below(3)) + 1));
        // The long plain number is only for rows with too many serial numbers for the usual formats.
        r.style = int(rng.below(std::size(kStyleCapacity) - 1));
        // A row's numbers are base, base+3, …, base+3(serials−1). A style is kept only when its
        // capacity exceeds 3*serials+1, so the base drawn below keeps every number under the
        // capacity. For example, 5 serials in style 1 (10000) get a base below 9985, so the last
        // number is at most 9996.
        if (kStyleCapacity[r.style] <= uint64_t(r.serials) * 3 + 1)
            r.style = int(std::size(kStyleCapacity)) - 1;
        r.serialBase = rng.below(kStyleCapacity[r.style] - uint64_t(r.serials) * 3);
    }

    // The schedule file is ordered by mt_id.
    std::vector<int> kindRank(kinds.size());
    {
        std::vector<int> order(kinds.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = int(i);
        // Ranks kinds by identifier text, the order the mt_id column sorts in.
        std::sort(order.begin(), order.end(), [&](int a, int b) { return kinds[a].id < kinds[b].id; });
        for (size_t i = 0; i < order.size(); ++i)
            kindRank[order[i]] = int(i);
    }
    auto kindOf = [&](const Row &r) { return groups[instruments[r.inst].group].kind; };
    // The sort is stable, so rows of one kind keep their generation order.
    std::stable_sort(rows.begin(), rows.end(), [&](const Row &a, const Row &b) { return kindRank[kindOf(a)] < kindRank[kindOf(b)]; });

    // Output.
    if (!QDir().mkpath(o.outDir))
        throw Error("cannot create folder " + o.outDir.toStdString());
    uint64_t total = 0;
    {
        // measure_number numbers the kinds from 1 in generation order.
        Table t(o.outDir, "measure_types.txt", {"measure_type_id", "measure_number", "measure_type_name"});
        for (size_t k = 0; k < kinds.size(); ++k)
            t.add(kinds[k].id).add((long long)k + 1).add(kinds[k].name).end();
        total += t.close();
    }
    {
        Table t(o.outDir, "instrument_categories.txt", {"measure_type_id", "instrument_category_id", "instrument_category_name"});
        for (const Group &g : groups)
            t.add(kinds[g.kind].id).add(g.id).add(g.name).end();
        total += t.close();
    }
    {
        Table t(o.outDir, "instruments.txt", {"instrument_category_id", "instrument_id", "instrument_name", "instrument_model",
                                              "check_period", "precision_class", "low_range", "high_range", "unit"});
        for (const Instrument &i : instruments)
            t.add(groups[i.group].id).add(i.id).add(i.name).add(i.model).add((long long)i.period).add(i.cls).add(i.low).add(i.high).add(i.unit).end();
        total += t.close();
    }
    // Writes a two-column catalogue. Only services puts the name column first.
    auto simple = [&](const char *file, const char *idColumn, const char *nameColumn, const std::vector<Named> &list, bool nameFirst) {
        Table t(o.outDir, file, nameFirst ? std::initializer_list<const char *>{nameColumn, idColumn}
                                          : std::initializer_list<const char *>{idColumn, nameColumn});
        for (const Named &n : list)
            (nameFirst ? t.add(n.name).add(n.id) : t.add(n.id).add(n.name)).end();
        total += t.close();
    };
    simple("maintenance_types.txt", "maintenance_type_id", "maintenance_type_name", spheres, false);
    simple("service_places.txt", "service_place_id", "service_place_name", places, false);
    simple("si_categories.txt", "si_category_id", "si_category_name", sicats, false);
    simple("clients_branchs.txt", "client_branch_id", "client_branch_name", branches, false);
    simple("services.txt", "service_id", "service_name", services, true);

    // The schedule and vendor_numbers files stay open together, because one pass over the rows
    // writes both.
    Table s(o.outDir, "schedule.txt", {"maintenance_type_id", "service_place_id", "client_branch_id", "instrument_id",
                                       "schedule_month", "schedule_year", "count_perfect", "count_defective", "si_category_id",
                                       "service_id", "mt_id", "verification_last_date", "notes", "vendor_numbers",
                                       "CustomInstrumentModel", "CustomPrecisionClass", "CustomLowRange", "CustomHighRange"});
    Table v(o.outDir, "vendor_numbers.txt", {"client_branch_id", "maintenance_type_id", "service_place_id", "instrument_id",
                                             "schedule_month", "service_id", "si_category_id", "vendor_number", "notes"});
    // Shared value for every empty cell.
    const std::string empty;
    char tmp[32];
    for (const Row &r : rows) {
        const Instrument &in = instruments[r.inst];
        const std::string &branch = r.branch < 0 ? empty : branches[r.branch].id;
        // Guards the rule, set up above, that count_perfect is never below a row's serial count.
        if (r.serials > r.count)
            throw Error("internal: more serial numbers than count_perfect");
        s.add(spheres[r.sphere].id).add(places[r.place].id).add(branch).add(in.id).add((long long)r.month).add(o.year)
            .add((long long)r.count);
        r.defective < 0 ? s.add(empty) : s.add((long long)r.defective);
        // The empty value after notes fills the schedule's vendor_numbers column.
        s.add(sicats[r.sicat].id).add(services[r.service].id).add(kinds[kindOf(r)].id).date(r.lastDate)
            .add(r.note < 0 ? empty : scheduleNotes[r.note]).add(empty);
        // A user-edited copy of a catalogue value stays non-empty exactly where the catalogue value is.
        const std::string *custom[] = {&in.model, &in.cls, &in.low, &in.high};
        static const std::string edits[] = {"-01", "2,5", "0", "0"};
        // An unedited field, or one whose catalogue value is empty, copies the catalogue value. An
        // edited class or low range is replaced. An edited model or high range gets "-01" or "0"
        // appended when it is under 20 bytes, so a high range of "100" becomes "1000".
        for (int f = 0; f < 4; ++f) {
            if (!(r.edited >> f & 1) || custom[f]->empty())
                s.add(*custom[f]);
            else if (f == 1 || f == 2)
                s.add(edits[f]);
            else
                s.add(custom[f]->size() < 20 ? *custom[f] + edits[f] : *custom[f]);
        }
        s.end();
        // One line per serial number, carrying the row's key fields in the vendor_numbers column
        // order.
        for (int j = 0; j < r.serials; ++j) {
            v.add(branch).add(spheres[r.sphere].id).add(places[r.place].id).add(in.id).add((long long)r.month)
                .add(services[r.service].id).add(sicats[r.sicat].id).add(serialNumber(r.style, r.serialBase, r.serialBase + uint64_t(j) * 3, tmp));
            // Of these notes, 4% are an inventory number, 6% are one of the serial notes and the
            // rest are empty.
            const uint64_t n = rng.below(100);
            if (n < 4)
                v.add(cp1251(QStringLiteral("инв. № %1").arg(10000 + rng.below(90000))));
            else
                v.add(n < 10 ? serialNotes[rng.below(serialNotes.size())] : empty);
            v.end();
        }
    }
    total += s.close();
    total += v.close();

    QFile ini(QDir(o.outDir).filePath(QStringLiteral("config.ini")));
    // config.ini uses CRLF line ends. The client name passes the same encoding and value checks as
    // table values.
    const std::string iniText = "[info]\r\nyear=" + std::to_string(o.year) + "\r\nclient=" + text(kClient, 255, "client") + "\r\n";
    if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate) || ini.write(iniText.data(), qint64(iniText.size())) != qint64(iniText.size()))
        throw Error("cannot write " + ini.fileName().toStdString() + ": " + ini.errorString().toStdString());
    total += iniText.size();

    *summary = QStringLiteral("%1 kinds, %2 groups, %3 instruments, %4 schedule rows, %5 serial numbers")
                   .arg(kinds.size()).arg(groups.size()).arg(instruments.size()).arg(rows.size()).arg(o.serials);
    return total;
}

// Succeeds only when the whole string is a decimal number in [lo, hi]; a leading '+', spaces or
// trailing characters make it fail.
bool number(const char *s, long long lo, long long hi, long long *out)
{
    const char *end = s + std::strlen(s);
    const auto r = std::from_chars(s, end, *out);
    return r.ec == std::errc() && r.ptr == end && *out >= lo && *out <= hi;
}

} // namespace

// Exits with 0 on success or help, 2 on bad arguments and 1 when generation fails.
int main(int argc, char **argv)
{
    Options o;
    auto usage = [](const char *problem) {
        std::fprintf(stderr, "tabulon-gen: %s\n%s", problem, kUsage);
        return 2;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "-h" || a == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        // Any argument not starting with "--" is taken as the output folder, and only one may be
        // given.
        if (a.substr(0, 2) != "--") {
            if (!o.outDir.isEmpty())
                return usage("only one output folder may be given");
            o.outDir = QFile::decodeName(argv[i]);
            continue;
        }
        // Every option takes the next argument as its value, which the loop then skips.
        if (i + 1 >= argc)
            return usage("an option is missing its value");
        const char *value = argv[++i];
        long long n = 0;
        // Allowed range of each numeric option; a value outside it rejects the whole run.
        struct { std::string_view name; long long *target, lo, hi; } table[] = {
            {"--schedule", &o.schedule, 0, 10'000'000}, {"--serials", &o.serials, 0, 100'000'000},
            {"--kinds", &o.kinds, 1, 10'000}, {"--groups", &o.groups, 1, 1'000'000},
            {"--instruments", &o.instruments, 1, 1 << 24}, {"--year", &o.year, 1900, 9999},
        };
        bool known = false;
        for (auto &opt : table) {
            if (a != opt.name)
                continue;
            if (!number(value, opt.lo, opt.hi, opt.target))
                return usage(("bad value for " + std::string(a) + ": " + value).c_str());
            known = true;
        }
        // The seed is parsed as a signed number, so it is limited to 0..LLONG_MAX.
        if (a == "--seed") {
            if (!number(value, 0, LLONG_MAX, &n))
                return usage(("bad value for --seed: " + std::string(value)).c_str());
            o.seed = uint64_t(n);
            known = true;
        }
        if (!known)
            return usage(("unknown option " + std::string(a)).c_str());
    }
    if (o.outDir.isEmpty())
        return usage("no output folder given");
    // run's even spread of groups over kinds gives every kind a group only when there are at least
    // as many groups as kinds.
    if (o.groups < o.kinds)
        return usage("--groups must be at least --kinds");

    try {
        // The reported time covers both generation and writing.
        const auto start = std::chrono::steady_clock::now();
        QString summary;
        const uint64_t bytes = run(o, &summary);
        const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("tabulon-gen: wrote %s: %s, %.1f MB in %.2f s (seed %llu)\n", qPrintable(o.outDir),
                    qPrintable(summary), double(bytes) / 1e6, secs, (unsigned long long)o.seed);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "tabulon-gen: %s\n", e.what());
        return 1;
    }
    return 0;
}
