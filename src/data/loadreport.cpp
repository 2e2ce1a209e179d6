#include "loadreport.h"

namespace tabulon {

namespace {
// "строка", "строки" or "строк" after a number.
QString linesWord(size_t n)
{
    // Russian plural rules: 21 gives "строка", 23 gives "строки", 12 and 111 give "строк".
    const size_t mod100 = n % 100, mod10 = n % 10;
    if (mod10 == 1 && mod100 != 11)
        return QStringLiteral("строка");
    if (mod10 >= 2 && mod10 <= 4 && (mod100 < 12 || mod100 > 14))
        return QStringLiteral("строки");
    return QStringLiteral("строк");
}
} // namespace

void LoadReport::push(QString file, int line, QString reason, bool loss)
{
    ++count_;
    if (loss)
        ++losses_;
    // Problems of a whole file are listed even past the limit.
    if (problems_.size() < kMaxListed || line == 0)
        problems_.push_back(LoadProblem{std::move(file), line, std::move(reason), loss});
}

void LoadReport::clear()
{
    problems_.clear();
    count_ = 0;
    losses_ = 0;
}

QString LoadReport::text() const
{
    QString out;
    for (const LoadProblem &p : problems_) {
        out += p.file;
        if (p.line > 0)
            out += QStringLiteral(", строка %1").arg(p.line);
        out += QStringLiteral(": ") + p.reason + u'\n';
    }
    if (count_ > problems_.size()) {
        // For example, with 25 problems counted and 21 listed, more is 4, giving "… и ещё 4
        // строки".
        const size_t more = count_ - problems_.size();
        out += QStringLiteral("… и ещё %1 %2\n").arg(more).arg(linesWord(more));
    }
    return out;
}

} // namespace tabulon
