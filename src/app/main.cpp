#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

// Placeholder start-up: the window the real start-up will fill. Opens 1280 x 800 titled "KT-M20",
// maximised on a smaller screen, and closes cleanly.
int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return -1;
    QWidget window;
    window.setWindowTitle("KT-M20");
    window.setFixedSize(1280, 800);
    const QSize avail = screen->size();
    if (avail.width() >= 1280 && avail.height() >= 800)
        window.show();
    else
        window.showMaximized();
    return app.exec();
}
