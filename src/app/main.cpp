#include "store/store.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    Store store(nullptr);
    const int status = QApplication::exec();
    store.saveNow();
    return status;
}
