#include "tablefilesource.h"

#include <QMutex>
#include <QThread>
#include <QWaitCondition>
#include <algorithm>
#include <bit>
#include <deque>
#include <new>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define TABULON_SCAN_SSE2 1
#endif

namespace tabulon {

namespace {

TableFileSource::Tuning tuning{4 << 20, 1 << 20};

// Blocks read ahead of the caller: enough to keep both threads busy, few enough to keep memory
// low (a block is one read's worth of text).
constexpr size_t kAhead = 2;

// Longer than any line a table can take (every value at its limit); a line longer than this and
// than a read is handed on in pieces.
constexpr qsizetype kLongLine = 64 * 1024;

// The first '|' or line feed in [p, end), or end. Sixteen bytes at a time where the processor
// allows: this scan touches every byte of a folder, a hundred megabytes and more.
const char *findDelimiter(const char *p, const char *const end)
{
#ifdef TABULON_SCAN_SSE2
    const __m128i bar = _mm_set1_epi8('|');
    const __m128i lf = _mm_set1_epi8('\n');
    while (end - p >= 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const int hits = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(chunk, bar), _mm_cmpeq_epi8(chunk, lf)));
        if (hits)
            return p + std::countr_zero(unsigned(hits));
        p += 16;
    }
#endif
    while (p < end && *p != '|' && *p != '\n')
        ++p;
    return p;
}

} // namespace

void findValueEnds(QByteArrayView bytes, std::vector<quint32> &ends)
{
    const char *const begin = bytes.data();
    const char *const end = begin + bytes.size();
    for (const char *p = findDelimiter(begin, end); p != end; p = findDelimiter(p + 1, end))
        ends.push_back(quint32(p - begin));
}

TableFileSource::Tuning TableFileSource::setTuning(Tuning t)
{
    return std::exchange(tuning, t);
}

// ---------------------------------------------------------------- reading and cutting

class TableFileSource::Reader
{
public:
    Reader(FileSystem &fs, FileSystem::Handle file, qint64 size)
        : fs_(fs), file_(file),
          // The buffer fits the file: a small catalogue does not cost a megabyte.
          chunk_(qsizetype(size >= 0 ? std::min(std::max<qint64>(size + 1, 4096), tuning.chunk) : tuning.chunk),
                 Qt::Uninitialized)
    {
    }

    // The next lines into block; false when nothing is left or a read failed.
    bool produce(TextBlock &block)
    {
        block.bytes.resize(0); // keeps the block's memory for its next use
        block.ends.clear();
        block.unencodable.clear();
        while (!done_) {
            const qint64 n = fs_.read(file_, chunk_.data(), chunk_.size());
            if (n < 0) {
                fail(fs_.lastError());
                return false;
            }
            QByteArrayView text;
            if (n == 0) {
                done_ = true;
                text = decoder_.finish();
            } else {
                const QByteArrayView raw(chunk_.constData(), n);
                hash_.add(raw);
                text = decoder_.feed(raw);
            }
            const auto &marks = decoder_.unencodable();
            block.unencodable.insert(block.unencodable.end(), marks.begin() + std::ptrdiff_t(marksTaken_), marks.end());
            marksTaken_ = marks.size();
            // Whole lines go out; the start of a line the read cut waits for the rest of it.
            qsizetype cut = done_ ? text.size() : text.lastIndexOf('\n') + 1;
            if (cut == 0 && !done_) {
                if (carry_.size() + text.size() < std::max<qsizetype>(chunk_.size(), kLongLine)) {
                    carry_.append(text);
                    continue;
                }
                // A line longer than a read (junk, in practice) goes on in pieces, which the
                // reader joins: memory stays bounded whatever the file holds.
                cut = text.size();
            }
            block.bytes.append(carry_);
            block.bytes.append(text.first(cut));
            carry_.resize(0);
            carry_.append(text.sliced(cut));
            if (block.bytes.isEmpty())
                return false;
            findValueEnds(block.bytes, block.ends);
            return true;
        }
        return false;
    }

    void fail(const QString &why)
    {
        failed_ = true;
        done_ = true;
        error_ = why;
    }

    FileSystem &fs_;
    FileSystem::Handle file_;
    QByteArray chunk_;
    FileTextDecoder decoder_;
    ContentHash hash_;
    QByteArray carry_;
    size_t marksTaken_ = 0;
    bool done_ = false;
    bool failed_ = false;
    QString error_;
};

// ---------------------------------------------------------------- reading ahead

class TableFileSource::Thread
{
public:
    explicit Thread(Reader &reader) : reader_(reader)
    {
        thread_.reset(QThread::create([this] { run(); }));
        thread_->start();
    }

    ~Thread()
    {
        {
            QMutexLocker lock(&mutex_);
            stop_ = true;
            changed_.wakeAll();
        }
        thread_->wait();
    }

    bool next(TextBlock &block)
    {
        QMutexLocker lock(&mutex_);
        spare_.push_back(std::move(block));
        changed_.wakeAll();
        while (ready_.empty() && !finished_)
            changed_.wait(&mutex_);
        if (ready_.empty())
            return false;
        block = std::move(ready_.front());
        ready_.pop_front();
        changed_.wakeAll();
        return true;
    }

private:
    void run()
    {
        for (;;) {
            TextBlock block;
            {
                QMutexLocker lock(&mutex_);
                while (ready_.size() >= kAhead && !stop_)
                    changed_.wait(&mutex_);
                if (stop_)
                    return;
                if (!spare_.empty()) {
                    block = std::move(spare_.back());
                    spare_.pop_back();
                }
            }
            bool more = false;
            try {
                more = reader_.produce(block);
            } catch (const std::bad_alloc &) {
                reader_.fail(QStringLiteral("Недостаточно памяти"));
            } catch (...) {
                // Nothing may leave the thread: the reader waits for its end.
                reader_.fail(QStringLiteral("Ошибка чтения файла"));
            }
            QMutexLocker lock(&mutex_);
            if (!more) {
                finished_ = true;
                changed_.wakeAll();
                return;
            }
            ready_.push_back(std::move(block));
            changed_.wakeAll();
        }
    }

    Reader &reader_;
    std::unique_ptr<QThread> thread_;
    QMutex mutex_;
    QWaitCondition changed_;
    std::deque<TextBlock> ready_;
    std::vector<TextBlock> spare_;
    bool stop_ = false;
    bool finished_ = false;
};

// ---------------------------------------------------------------- the source

TableFileSource::TableFileSource(FileSystem &fs, FileSystem::Handle file, qint64 size)
    : reader_(std::make_unique<Reader>(fs, file, size))
{
    if (size >= tuning.threadFrom)
        thread_ = std::make_unique<Thread>(*reader_);
}

TableFileSource::~TableFileSource() = default;

bool TableFileSource::next(TextBlock &block) { return thread_ ? thread_->next(block) : reader_->produce(block); }

bool TableFileSource::failed() const { return reader_->failed_; }
const QString &TableFileSource::error() const { return reader_->error_; }
quint64 TableFileSource::hash() const { return reader_->hash_.result(); }
const FileTextDecoder &TableFileSource::decoder() const { return reader_->decoder_; }

} // namespace tabulon
