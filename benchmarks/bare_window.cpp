// The reference for the memory benchmark: an empty Qt main window and nothing else.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.showMaximized();
    return QApplication::exec();
}
