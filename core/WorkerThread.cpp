#include "core/WorkerThread.h"

WorkerThread::~WorkerThread() = default;
