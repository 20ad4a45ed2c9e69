#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>

// Test classes register themselves by name; the folder's one executable runs the class named
// on its command line (CTest passes it), so each class is its own CTest test.
class TestRegistry {
public:
    using Factory = std::function<std::unique_ptr<QObject>()>;

    static std::map<QString, Factory> &classes();
    static bool add(const QString &name, Factory factory);
};

#define KESTREL_TEST(Class)                                                                                  \
    static const bool kestrelRegistered_##Class                                                              \
        = TestRegistry::add(QStringLiteral(#Class), [] { return std::unique_ptr<QObject>(new Class); });
