/*
 * Holds the out-of-line destructor of WorkerThread, which adds nothing to the default.
 */
#include "sales_desk/WorkerThread.h"

WorkerThread::~WorkerThread() = default;
