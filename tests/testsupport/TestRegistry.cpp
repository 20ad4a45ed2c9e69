/*
 * Keeps the test factories in a function-local static, built on first use, so registrations from
 * other files' static initialisers find it ready.
 */
#include "TestRegistry.h"

std::map<QString, TestRegistry::Factory> &TestRegistry::classes()
{
    static std::map<QString, Factory> all;
    return all;
}

bool TestRegistry::add(const QString &name, Factory factory)
{
    classes().emplace(name, std::move(factory));
    return true;
}
