#pragma once

// One table of what every TMediaPlayer does, run against the fake player (tests/scheduler) and the real one
// (tests/audio), so the fake cannot drift from the player the program uses.

#include "TMediaPlayer.h"

#include <QString>
#include <QStringList>
#include <QTest>

#include <functional>

struct TPlayerContractSubject {
    TMediaPlayer& Player;
    QString Music;                 // a short MP3 file
    QString Missing;               // a name no file has
    std::function<void()> PlayOut; // returns once the playing music has played out to its end
};

// Columns "steps" (space-separated: Open, OpenMissing, Play, Pause, Resume, Close, End, Hold, TakeBack,
// CloseHeld) and "trace" (what PlayerContractTrace gives).
inline void AddPlayerContractRows() {
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("trace");
    const QString noMusic = QStringLiteral("!没有打开的音乐设备");
    QTest::newRow("open") << "Open"
                          << "Open:Open/n";
    QTest::newRow("play after open") << "Open Play"
                                     << "Open:Open/n Play:Playing/n";
    QTest::newRow("play while playing") << "Open Play Play"
                                        << "Open:Open/n Play:Playing/n Play:Playing/n";
    QTest::newRow("pause before play") << "Open Pause"
                                       << "Open:Open/n Pause:Open/n";
    QTest::newRow("pause toggles") << "Open Play Pause Pause"
                                   << "Open:Open/n Play:Playing/n Pause:Paused/n Pause:Playing/n";
    QTest::newRow("play goes on after pause") << "Open Play Pause Play"
                                              << "Open:Open/n Play:Playing/n Pause:Paused/n Play:Playing/n";
    QTest::newRow("resume goes on after pause") << "Open Play Pause Resume"
                                                << "Open:Open/n Play:Playing/n Pause:Paused/n Resume:Playing/n";
    QTest::newRow("resume plays opened music") << "Open Resume"
                                               << "Open:Open/n Resume:Playing/n";
    QTest::newRow("resume while playing") << "Open Play Resume"
                                          << "Open:Open/n Play:Playing/n Resume:Playing/n";
    QTest::newRow("close") << "Open Play Close Close"
                           << "Open:Open/n Play:Playing/n Close:NotReady/0 Close:NotReady/0";
    QTest::newRow("close while paused") << "Open Play Pause Close"
                                        << "Open:Open/n Play:Playing/n Pause:Paused/n Close:NotReady/0";
    QTest::newRow("close with nothing open") << "Close"
                                             << "Close:NotReady/0";
    for (const char* control : {"Play", "Pause", "Resume"}) {
        const QString step = QString::fromLatin1(control);
        QTest::addRow("%s needs open music", control) << step << step + noMusic + QStringLiteral(":NotReady/0");
        QTest::addRow("%s after close", control)
            << QStringLiteral("Open Close ") + step
            << QStringLiteral("Open:Open/n Close:NotReady/0 ") + step + noMusic + QStringLiteral(":NotReady/0");
    }
    QTest::newRow("open again closes first") << "Open Play Open"
                                             << "Open:Open/n Play:Playing/n Open:Open/n";
    // Open does not look at the file: what is wrong with it is told by Failure() once found, and the music that
    // was open is closed all the same.
    const QString missing = QStringLiteral("?找不到音乐文件：FILE");
    QTest::newRow("missing file") << "OpenMissing"
                                  << "OpenMissing:Open/n" + missing;
    QTest::newRow("missing file closes the open music") << "Open Play OpenMissing"
                                                        << "Open:Open/n Play:Playing/n OpenMissing:Open/n" + missing;
    QTest::newRow("missing file plays nothing")
        << "OpenMissing Play Pause Resume Close"
        << QStringLiteral("OpenMissing:Open/n%1 Play:Stopped/n%1 Pause:Stopped/n%1 Resume:Stopped/n%1 Close:NotReady/0")
               .arg(missing);
    QTest::newRow("open after a missing file") << "OpenMissing Open Play"
                                               << "OpenMissing:Open/n" + missing + " Open:Open/n Play:Playing/n";
    QTest::newRow("played out stays open")
        << "Open Play End Pause Play Resume"
        << "Open:Open/n Play:Playing/n End:Stopped/n Pause:Stopped/n Play:Stopped/n Resume:Stopped/n";
    QTest::newRow("close after played out") << "Open Play End Close"
                                            << "Open:Open/n Play:Playing/n End:Stopped/n Close:NotReady/0";
    // Music set aside for a bell: the player is free meanwhile, and takes it back paused where it was.
    QTest::newRow("hold, play another, take back")
        << "Open Play Hold Open Play TakeBack Resume"
        << "Open:Open/n Play:Playing/n Hold:NotReady/0 Open:Open/n Play:Playing/n TakeBack:Paused/n Resume:Playing/n";
    QTest::newRow("take back what was paused") << "Open Play Pause Hold TakeBack"
                                               << "Open:Open/n Play:Playing/n Pause:Paused/n Hold:NotReady/0 "
                                                  "TakeBack:Paused/n";
    QTest::newRow("close leaves the held music") << "Open Play Hold Open Close TakeBack"
                                                 << "Open:Open/n Play:Playing/n Hold:NotReady/0 Open:Open/n "
                                                    "Close:NotReady/0 TakeBack:Paused/n";
    QTest::newRow("nothing to take back") << "Open Play Hold CloseHeld TakeBack"
                                          << "Open:Open/n Play:Playing/n Hold:NotReady/0 CloseHeld:NotReady/0 "
                                             "TakeBack:NotReady/0";
    QTest::newRow("hold with nothing open") << "Hold TakeBack"
                                            << "Hold:NotReady/0 TakeBack:NotReady/0";
}

// Runs the steps; after each one, "Step:Mode/length" with length "0" when Length() is 0 and "n" when it is
// known or still being measured, "!text" after the step when it threw, and "?text" at the end when Failure() is
// not empty (the file name given as FILE in both). OpenMissing waits until the player has found the file missing.
inline QString PlayerContractTrace(TPlayerContractSubject& subject, const QString& steps) {
    static const char* const kModes[] = {"NotReady", "Stopped", "Playing", "Paused", "Open"};
    TMediaPlayer& player = subject.Player;
    const auto WithFile = [&player](QString text) {
        if (!player.FileName().isEmpty())
            text.replace(player.FileName(), QStringLiteral("FILE"));
        return text;
    };
    QStringList trace;
    for (const QString& step : steps.split(QLatin1Char(' '))) {
        QString item = step;
        try {
            if (step == u"Open" || step == u"OpenMissing") {
                player.SetFileName(step == u"Open" ? subject.Music : subject.Missing);
                player.Open();
                if (step == u"OpenMissing" && !QTest::qWaitFor([&player] { return !player.Failure().isEmpty(); }, 5000))
                    item += QStringLiteral("(no failure)");
            } else if (step == u"Play") {
                player.Play();
            } else if (step == u"Pause") {
                player.Pause();
            } else if (step == u"Resume") {
                player.Resume();
            } else if (step == u"Close") {
                player.Close();
            } else if (step == u"End") {
                subject.PlayOut();
            } else if (step == u"Hold") {
                player.Hold();
            } else if (step == u"TakeBack") {
                player.TakeBack();
            } else if (step == u"CloseHeld") {
                player.CloseHeld();
            } else {
                qFatal("unknown player step %s", qPrintable(step));
            }
        } catch (const EMediaError& e) {
            item += QLatin1Char('!') + WithFile(e.Text());
        }
        item += QLatin1Char(':') + QLatin1String(kModes[static_cast<int>(player.Mode())]) +
                (player.Length() == 0 ? QStringLiteral("/0") : QStringLiteral("/n"));
        if (!player.Failure().isEmpty())
            item += QLatin1Char('?') + WithFile(player.Failure());
        trace << item;
    }
    return trace.join(QLatin1Char(' '));
}
