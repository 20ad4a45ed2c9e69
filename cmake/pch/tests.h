// Headers precompiled for the test programs.
#pragma once

#include "widgets.h"

#include <QSignalSpy>
#include <QTest>
