// Quilo16_Desk: nothing here but start-up.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow w;
    w.setWindowTitle("Quilo16_Desk");
    w.resize(800, 600);
    w.show();
    return app.exec();
}
