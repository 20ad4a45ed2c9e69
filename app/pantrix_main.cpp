#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setObjectName(QStringLiteral("TPtrxMainForm"));
    window.setWindowTitle(QStringLiteral("Pantrix for Kestrel"));
    window.show();
    return app.exec();
}
