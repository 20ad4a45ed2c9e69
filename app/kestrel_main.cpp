#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setObjectName(QStringLiteral("TkstlMainForm"));
    window.setWindowTitle(QStringLiteral("Kestrel"));
    window.show();
    return app.exec();
}
