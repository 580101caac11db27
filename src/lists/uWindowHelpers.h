#pragma once

#include <QLabel>
#include <QString>
#include <QWidget>

#include <type_traits>

// Helpers shared by the main window, the editors and the settings window.

// Creates a control at its fixed place. Labels show their text as it is: a typed name such as <b>x</b> is never
// read as markup.
template <typename T> T* MakeControl(QWidget* parent, const QString& name, int left, int top, int width, int height) {
    auto* control = new T(parent);
    control->setObjectName(name);
    control->setGeometry(left, top, width, height);
    if constexpr (std::is_base_of_v<QLabel, T>)
        control->setTextFormat(Qt::PlainText);
    return control;
}

// Loads Qt's own simplified Chinese texts (package qt6-translations-l10n), so that file dialogs and standard
// buttons speak the program's language whatever the system's. False when they are not installed.
bool LoadQtChinese();
// The folder a music file dialog opens in: the last one chosen from in this run, else the user's music folder
// (never the program's own folder); RememberMusicFolder keeps the folder of a chosen file.
QString MusicDialogFolder();
void RememberMusicFolder(const QString& file);

class QDateTimeEdit;
// A click in a date or time field selects the part under it (year, month, day, hour…), so that digits typed next
// replace that part, as they do in the editors' hour, minute and second lists.
void SelectSectionOnClick(QDateTimeEdit* edit);

// Moves the window so that its middle is the middle of area (another window's frame, a screen).
void CenterOver(QWidget* window, const QRect& area);
// Brings an open window to the front, out of the task bar when it was minimised.
void BringToFront(QWidget* window);

// A one-line label that shortens a text too long for it with "…" and shows the whole text in its tooltip then.
class TElidedLabel final : public QLabel {
public:
    explicit TElidedLabel(QWidget* parent = nullptr);
    void SetFullText(const QString& text);
    const QString& FullText() const { return FFullText; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Elide();
    QString FFullText;
};
