// The system's error texts reach the user in Russian: a code the file system gives, and the
// English words Qt quotes in a file's errorString(), once a message is shown.
#include "data/errorhandling.h"
#include "data/systemerror.h"
#include "support/scripteddesktop.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

namespace tabulon::test {
namespace {

QString english(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

TEST(SystemErrors, CodesAndQuotedTextsReadInRussian)
{
    EXPECT_EQ(systemErrorText(EACCES), QStringLiteral("Доступ запрещён"));
    EXPECT_EQ(systemErrorText(ENOSPC), QStringLiteral("На диске не осталось места"));
    // A code with no text of ours keeps the system's.
    EXPECT_EQ(systemErrorText(EDOM), english(EDOM));

    const struct
    {
        QString in, out;
    } cases[] = {
        {QStringLiteral("Папку нельзя заблокировать для работы (%1).").arg(english(EACCES)),
         QStringLiteral("Папку нельзя заблокировать для работы (Доступ запрещён).")},
        {QStringLiteral("Файл «a.rtf» не записан: %1").arg(english(ENOSPC)), QStringLiteral("Файл «a.rtf» не записан: На диске не осталось места")},
        {english(EACCES) + u'\n' + english(EROFS), QStringLiteral("Доступ запрещён\nДиск доступен только для чтения")},
        // Only whole words: a longer word that starts the same is not a system's text.
        {english(EACCES) + QStringLiteral("s"), english(EACCES) + QStringLiteral("s")},
        {QStringLiteral("Шаблон не прочитан: строка 3"), QStringLiteral("Шаблон не прочитан: строка 3")},
        {QString(), QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(russianSystemErrors(c.in), c.out) << c.in.toStdString();
}

TEST(SystemErrors, TheApplicationsErrorMessageShowsThemInRussian)
{
    ScriptedDesktop desktop;
    desktop.expectMessage(MessageButton::Ok);
    showApplicationError(desktop, QStringLiteral("Файл «x.frf» не записан: %1").arg(english(EACCES)));
    ASSERT_EQ(desktop.messages().size(), 1u);
    EXPECT_EQ(desktop.messages()[0].text, QStringLiteral("Файл «x.frf» не записан: Доступ запрещён."));
}

} // namespace
} // namespace tabulon::test
