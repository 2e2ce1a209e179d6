#pragma once
// Errors of the report engine. Their text is shown to the user as it is.
#include <QString>
#include <stdexcept>

namespace tabulon::report {

class ReportError : public std::runtime_error
{
public:
    explicit ReportError(const QString &text) : std::runtime_error(text.toStdString()), text_(text) {}
    const QString &text() const { return text_; }

private:
    QString text_;
};

// A template file that cannot be read: names the file and what is wrong with it.
class TemplateError : public ReportError
{
public:
    TemplateError(const QString &fileName, const QString &problem)
        : ReportError(QStringLiteral("Шаблон отчёта «%1» не прочитан: %2").arg(fileName, problem)),
          fileName_(fileName), problem_(problem)
    {}
    const QString &fileName() const { return fileName_; }
    const QString &problem() const { return problem_; }

private:
    QString fileName_;
    QString problem_;
};

// The user stopped a long piece of work; nothing it was to change has changed.
class ReportCancelled : public ReportError
{
public:
    ReportCancelled() : ReportError(QStringLiteral("Отменено")) {}
};

} // namespace tabulon::report
