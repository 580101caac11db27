/*
 * Checks the SQL and record-text helpers as pure functions, with no database involved. It covers
 * quoting of literals, joining statement pieces with CRLF, and cutting text between two marks. It
 * also covers the round trips between weekday flags or a month day and the Chinese play-date texts
 * stored in plans. Each data-driven slot pairs with its _data table, so every row runs the same
 * comparisons.
 */
#include "uSqlLiteral.h"
#include "uRecords.h"

#include <QTest>

class TestRecords : public QObject {
    Q_OBJECT

private slots:
    void literalsAndLines() {
        // Each embedded single quote is doubled and the whole is wrapped in quotes, so it's
        // becomes 'it''s'.
        QCOMPARE(QuotedStr(QStringLiteral("it's")), QStringLiteral("'it''s'"));
        // A null string still gives a literal: just the two enclosing quotes.
        QCOMPARE(QuotedStr(QString()), QStringLiteral("''"));
        // Two quotes in become four when doubled, plus the outer pair, six in total.
        QCOMPARE(QuotedStr(QStringLiteral("''")), QStringLiteral("''''''"));
        // Every piece gets CRLF appended, the last one too, and the spaces inside pieces are kept
        // untouched.
        QCOMPARE(JoinSql({QStringLiteral(" select * "), QStringLiteral(" from tb_Plan ")}),
                 QStringLiteral(" select * \r\n from tb_Plan \r\n"));
    }

    void textBetween_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // The cut keeps the spaces next to the marks: in 每月 5 号 the text between is " 5 ", not
        // "5".
        QTest::newRow("day 5") << "每月 5 号"
                               << " 5 ";
        QTest::newRow("day 31") << "每月 31 号"
                                << " 31 ";
        // A missing mark on either side, or an end mark that occurs only before the start, gives
        // an empty string.
        QTest::newRow("no start mark") << "5 号"
                                       << "";
        QTest::newRow("no end mark") << "每月 5"
                                     << "";
        QTest::newRow("end before start") << "号每月"
                                          << "";
    }
    void textBetween() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(TextBetween(text, QStringLiteral("每月"), QStringLiteral("号")), expected);
    }

    void weekPlayDate_data() {
        QTest::addColumn<QString>("days"); // Monday..Sunday as 0/1
        QTest::addColumn<QString>("text");
        // Chosen days are joined with 、 and only the first one carries the 周 prefix.
        QTest::newRow("mon wed sun") << "1010001"
                                     << "周一、三、日";
        QTest::newRow("all") << "1111111"
                             << "周一、二、三、四、五、六、日";
        QTest::newRow("sunday") << "0000001"
                                << "周日";
    }
    void weekPlayDate() {
        QFETCH(QString, days);
        QFETCH(QString, text);
        TWeekDays chosen{};
        // Character i of the string sets array slot i, so slot 0 is Monday and slot 6 is Sunday.
        for (int i = 0; i < 7; ++i)
            chosen[static_cast<size_t>(i)] = days.at(i) == QLatin1Char('1');
        // value_or turns a missing result into an empty string, so the comparison reports it
        // instead of throwing.
        QCOMPARE(BuildWeekPlayDate(chosen).value_or(QString()), text);
        // Reading the built text must give back the same flags, so building and reading are
        // checked as a round trip.
        QCOMPARE(ReadWeekPlayDate(text), chosen);
    }

    // With no day chosen the builder returns no value at all.
    void weekWithoutDaysIsNotBuilt() { QVERIFY(!BuildWeekPlayDate(TWeekDays{}).has_value()); }

    void monthPlayDate() {
        QCOMPARE(BuildMonthPlayDate(5), QStringLiteral("每月 5 号"));
        QCOMPARE(BuildMonthPlayDate(31), QStringLiteral("每月 31 号"));
        // Reading gives the bare number without the surrounding spaces that TextBetween keeps.
        QCOMPARE(ReadMonthPlayDate(QStringLiteral("每月 5 号")), QStringLiteral("5"));
        QCOMPARE(ReadMonthPlayDate(QStringLiteral("每月 31 号")), QStringLiteral("31"));
    }

    void timeSplitByPosition() {
        // Leading zeros survive: the parts compare equal to the strings 08 and 05, not to numbers.
        const TTimeParts parts = SplitTime(QStringLiteral("08:05:59"));
        QCOMPARE(parts.Hours, QStringLiteral("08"));
        QCOMPARE(parts.Minutes, QStringLiteral("05"));
        QCOMPARE(parts.Seconds, QStringLiteral("59"));
    }
};

QTEST_GUILESS_MAIN(TestRecords)
#include "tst_records.moc"
