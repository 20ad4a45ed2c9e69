#include "shared/AppIcons.h"
#include "shared/QtTranslation.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Pantrix"));
    app.setWindowIcon(PantrixIcon());
    LoadQtJapaneseTranslation(app);
    QMainWindow window;
    window.setObjectName(QStringLiteral("TPtrxMainForm"));
    window.setWindowTitle(QStringLiteral("Pantrix for Kestrel"));
    // Wide enough for the whole caption in the title bar.
    window.resize(800, 560);
    window.show();
    return app.exec();
}
