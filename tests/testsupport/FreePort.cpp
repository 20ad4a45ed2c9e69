/*
 * Listens on port 0, so the system picks a free port, released on return.
 */
#include "FreePort.h"

#include <QTcpServer>

int FreeLocalPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}
