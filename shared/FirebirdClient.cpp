/*
 * Loads the Firebird client library at run time and forwards calls to it through a table of
 * function pointers. The wrappers ask functions() for the table; the first request runs
 * loadLibrary() once while other threads wait, and the table is published only when it is
 * complete. Otherwise the published pointer stays null for the rest of the process and the
 * wrappers fall back: those with a status vector report isc_unavailable, the others give 0 or an
 * empty text. fb_interpret() then supplies the stored reason, so a caller's usual error handling
 * still works.
 */
#include "shared/FirebirdClient.h"

#include "shared/LibraryFunctions.h"

#include <QtGlobal>
#include <atomic>
#include <cstring>
#include <dlfcn.h>
#include <mutex>

namespace Fbclient {
namespace {

// The types come from ibase.h through decltype, which is not evaluated and so creates no link
// dependency on the library. The leading :: picks the header's declarations rather than the
// Fbclient functions of the same name.
struct Functions {
    decltype(&::isc_attach_database) attachDatabase = nullptr;
    decltype(&::isc_create_database) createDatabase = nullptr;
    decltype(&::isc_detach_database) detachDatabase = nullptr;
    decltype(&::isc_drop_database) dropDatabase = nullptr;
    decltype(&::isc_database_info) databaseInfo = nullptr;
    decltype(&::isc_dsql_allocate_statement) allocateStatement = nullptr;
    decltype(&::isc_dsql_describe) describe = nullptr;
    decltype(&::isc_dsql_describe_bind) describeBind = nullptr;
    decltype(&::isc_dsql_execute) execute = nullptr;
    decltype(&::isc_dsql_fetch) fetch = nullptr;
    decltype(&::isc_dsql_free_statement) freeStatement = nullptr;
    decltype(&::isc_dsql_prepare) prepare = nullptr;
    decltype(&::isc_dsql_sql_info) sqlInfo = nullptr;
    decltype(&::isc_start_transaction) startTransaction = nullptr;
    decltype(&::isc_commit_transaction) commitTransaction = nullptr;
    decltype(&::isc_rollback_transaction) rollbackTransaction = nullptr;
    decltype(&::fb_cancel_operation) cancelOperation = nullptr;
    decltype(&::fb_interpret) interpret = nullptr;
    decltype(&::isc_vax_integer) vaxInteger = nullptr;
    decltype(&::isc_get_client_version) clientVersion = nullptr;
    decltype(&::fb_shutdown) shutdown = nullptr;
};

// State of the one load. functions and problem are written only inside the call_once on once, so a
// reader must have gone through functions() first; after that they no longer change and need no
// lock.
struct Library {
    std::once_flag once;
    // Null until the load has succeeded, and null for good after a failed one; otherwise points at
    // the functions member below.
    std::atomic<const Functions *> ready { nullptr };
    Functions functions;
    std::string problem;
};

Library &library()
{
    // Never destroyed: another thread may be in an engine call while the process exits.
    static Library *const instance = new Library;
    return *instance;
}

void loadLibrary(Library &lib)
{
    // The same library Qt's driver links, so both use one client and one engine.
    void *handle = dlopen(kFileName, RTLD_NOW | RTLD_GLOBAL);
    if (!handle) {
        const char *reason = dlerror();
        // The text is copied at once, because a later dl call may overwrite what dlerror()
        // returned; it can also be null, hence the fallback.
        lib.problem = reason ? reason : std::string(kFileName) + ": cannot be loaded";
        qWarning("the Firebird client cannot be loaded, no database can be used: %s", lib.problem.c_str());
        return;
    }
    Functions &f = lib.functions;
    std::string missing;
    ResolveLibraryFunction(handle, "isc_attach_database", f.attachDatabase, missing);
    ResolveLibraryFunction(handle, "isc_create_database", f.createDatabase, missing);
    ResolveLibraryFunction(handle, "isc_detach_database", f.detachDatabase, missing);
    ResolveLibraryFunction(handle, "isc_drop_database", f.dropDatabase, missing);
    ResolveLibraryFunction(handle, "isc_database_info", f.databaseInfo, missing);
    ResolveLibraryFunction(handle, "isc_dsql_allocate_statement", f.allocateStatement, missing);
    ResolveLibraryFunction(handle, "isc_dsql_describe", f.describe, missing);
    ResolveLibraryFunction(handle, "isc_dsql_describe_bind", f.describeBind, missing);
    ResolveLibraryFunction(handle, "isc_dsql_execute", f.execute, missing);
    ResolveLibraryFunction(handle, "isc_dsql_fetch", f.fetch, missing);
    ResolveLibraryFunction(handle, "isc_dsql_free_statement", f.freeStatement, missing);
    ResolveLibraryFunction(handle, "isc_dsql_prepare", f.prepare, missing);
    ResolveLibraryFunction(handle, "isc_dsql_sql_info", f.sqlInfo, missing);
    ResolveLibraryFunction(handle, "isc_start_transaction", f.startTransaction, missing);
    ResolveLibraryFunction(handle, "isc_commit_transaction", f.commitTransaction, missing);
    ResolveLibraryFunction(handle, "isc_rollback_transaction", f.rollbackTransaction, missing);
    ResolveLibraryFunction(handle, "fb_cancel_operation", f.cancelOperation, missing);
    ResolveLibraryFunction(handle, "fb_interpret", f.interpret, missing);
    ResolveLibraryFunction(handle, "isc_vax_integer", f.vaxInteger, missing);
    ResolveLibraryFunction(handle, "isc_get_client_version", f.clientVersion, missing);
    ResolveLibraryFunction(handle, "fb_shutdown", f.shutdown, missing);
    // One missing function rejects the whole library, so no wrapper has to test its own pointer
    // for null. The pointers already found stay in the table but are never published.
    if (!missing.empty()) {
        // Qt's driver may hold the library too: it stays loaded.
        lib.problem = std::string(kFileName) + " lacks " + missing;
        qWarning("the Firebird client cannot be used, no database can be used: %s", lib.problem.c_str());
        return;
    }
    // Comes last: the release store pairs with the acquire loads, so a thread that sees the
    // pointer also sees every function filled in above.
    lib.ready.store(&f, std::memory_order_release);
}

const Functions *functions()
{
    Library &lib = library();
    // loadLibrary() returns normally on failure too, which marks the flag as done: a failed load
    // is not tried again, and later calls get null straight away.
    std::call_once(lib.once, [&lib] { loadLibrary(lib); });
    return lib.ready.load(std::memory_order_acquire);
}

// What a call without the library reports: its status vector names the engine as unavailable.
ISC_STATUS unavailable(ISC_STATUS *status)
{
    // A minimal status vector: the tag, the error code, the end mark. The code is also returned,
    // as the client's own functions do, so a caller sees the failure whether it tests the result
    // or status[1].
    status[0] = isc_arg_gds;
    status[1] = isc_unavailable;
    status[2] = isc_arg_end;
    return status[1];
}

// Calls the function `member` names, or reports the library missing through `status`.
template <typename Member, typename... Args> ISC_STATUS call(Member member, ISC_STATUS *status, Args... args)
{
    const Functions *f = functions();
    return f ? (f->*member)(status, args...) : unavailable(status);
}

} // namespace

bool isLoaded()
{
    // Reads the pointer without the call_once, so it neither starts a load nor waits for one. It
    // is false before the first load, while one is running and after one has failed.
    return library().ready.load(std::memory_order_acquire) != nullptr;
}

std::string problem()
{
    // functions() has to run before problem is read: it performs the load, or waits for the one in
    // progress, that writes the text.
    return functions() ? std::string() : library().problem;
}

// Like the status wrappers below, passes its arguments on unchanged and returns the client's
// result. Without the library only the status vector is written; the handle keeps its value.
ISC_STATUS isc_attach_database(ISC_STATUS *status, short nameLength, const ISC_SCHAR *name, isc_db_handle *db,
    short dpbLength, const ISC_SCHAR *dpb)
{
    return call(&Functions::attachDatabase, status, nameLength, name, db, dpbLength, dpb);
}

ISC_STATUS isc_create_database(ISC_STATUS *status, short nameLength, const ISC_SCHAR *name, isc_db_handle *db,
    short dpbLength, const ISC_SCHAR *dpb, short type)
{
    return call(&Functions::createDatabase, status, nameLength, name, db, dpbLength, dpb, type);
}

ISC_STATUS isc_detach_database(ISC_STATUS *status, isc_db_handle *db)
{
    return call(&Functions::detachDatabase, status, db);
}

ISC_STATUS isc_drop_database(ISC_STATUS *status, isc_db_handle *db)
{
    return call(&Functions::dropDatabase, status, db);
}

ISC_STATUS isc_database_info(ISC_STATUS *status, isc_db_handle *db, short itemsLength, const ISC_SCHAR *items,
    short bufferLength, ISC_SCHAR *buffer)
{
    return call(&Functions::databaseInfo, status, db, itemsLength, items, bufferLength, buffer);
}

ISC_STATUS isc_dsql_allocate_statement(ISC_STATUS *status, isc_db_handle *db, isc_stmt_handle *statement)
{
    return call(&Functions::allocateStatement, status, db, statement);
}

ISC_STATUS isc_dsql_describe(
    ISC_STATUS *status, isc_stmt_handle *statement, unsigned short dialect, XSQLDA *sqlda)
{
    return call(&Functions::describe, status, statement, dialect, sqlda);
}

ISC_STATUS isc_dsql_describe_bind(
    ISC_STATUS *status, isc_stmt_handle *statement, unsigned short dialect, XSQLDA *sqlda)
{
    return call(&Functions::describeBind, status, statement, dialect, sqlda);
}

ISC_STATUS isc_dsql_execute(ISC_STATUS *status, isc_tr_handle *transaction, isc_stmt_handle *statement,
    unsigned short dialect, const XSQLDA *sqlda)
{
    return call(&Functions::execute, status, transaction, statement, dialect, sqlda);
}

ISC_STATUS isc_dsql_fetch(
    ISC_STATUS *status, isc_stmt_handle *statement, unsigned short dialect, const XSQLDA *sqlda)
{
    return call(&Functions::fetch, status, statement, dialect, sqlda);
}

ISC_STATUS isc_dsql_free_statement(ISC_STATUS *status, isc_stmt_handle *statement, unsigned short option)
{
    return call(&Functions::freeStatement, status, statement, option);
}

ISC_STATUS isc_dsql_prepare(ISC_STATUS *status, isc_tr_handle *transaction, isc_stmt_handle *statement,
    unsigned short length, const ISC_SCHAR *text, unsigned short dialect, XSQLDA *sqlda)
{
    return call(&Functions::prepare, status, transaction, statement, length, text, dialect, sqlda);
}

ISC_STATUS isc_dsql_sql_info(ISC_STATUS *status, isc_stmt_handle *statement, short itemsLength,
    const ISC_SCHAR *items, short bufferLength, ISC_SCHAR *buffer)
{
    return call(&Functions::sqlInfo, status, statement, itemsLength, items, bufferLength, buffer);
}

ISC_STATUS isc_start_transaction(ISC_STATUS *status, isc_tr_handle *transaction, short count,
    isc_db_handle *db, unsigned short tpbLength, const ISC_SCHAR *tpb)
{
    // The client's function is variadic and expects count groups of database, length and parameter
    // block. Exactly one group is passed on, so a larger count would make it read arguments that
    // are not there.
    Q_ASSERT(count == 1);
    const Functions *f = functions();
    return f ? f->startTransaction(status, transaction, count, db, tpbLength, tpb) : unavailable(status);
}

ISC_STATUS isc_commit_transaction(ISC_STATUS *status, isc_tr_handle *transaction)
{
    return call(&Functions::commitTransaction, status, transaction);
}

ISC_STATUS isc_rollback_transaction(ISC_STATUS *status, isc_tr_handle *transaction)
{
    return call(&Functions::rollbackTransaction, status, transaction);
}

ISC_STATUS fb_cancel_operation(ISC_STATUS *status, isc_db_handle *db, ISC_USHORT option)
{
    return call(&Functions::cancelOperation, status, db, option);
}

ISC_LONG fb_interpret(ISC_SCHAR *buffer, unsigned int size, const ISC_STATUS **vector)
{
    // With the library loaded, the client walks the vector itself; what follows serves only
    // vectors filled by unavailable().
    if (const Functions *f = functions())
        return f->interpret(buffer, size, vector);
    // The one message there is: the reason the library is missing, once.
    if (!*vector || (*vector)[0] == isc_arg_end || size == 0)
        return 0;
    const std::string &text = library().problem;
    // One byte is kept for the terminator: with a size of 10 and a reason of 40 characters, 9 are
    // copied, buffer[9] ends the text and 9 is returned. The size of 0 was turned away above, as
    // size - 1 would wrap around.
    const size_t length = std::min<size_t>(text.size(), size - 1);
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
    // Static, because the caller's vector still points at it after the return. The next call finds
    // the end mark and returns 0, which ends the usual loop over messages.
    static const ISC_STATUS end = isc_arg_end;
    *vector = &end;
    return ISC_LONG(length);
}

ISC_LONG isc_vax_integer(const ISC_SCHAR *bytes, short length)
{
    // There is no status vector here, so a caller cannot tell this fallback 0 from a decoded zero.
    const Functions *f = functions();
    return f ? f->vaxInteger(bytes, length) : 0;
}

void isc_get_client_version(ISC_SCHAR *text)
{
    if (const Functions *f = functions())
        f->clientVersion(text);
    else
        text[0] = '\0';
}

int fb_shutdown(unsigned int timeoutMs, int reason)
{
    // An engine that Qt's driver loaded is shut down too; one that nothing loaded has nothing to do.
    if (!isLoaded()) {
        // RTLD_NOLOAD gives a handle only if the library is already in the process, so shutting
        // down never loads it. A handle obtained this way counts as one more reference, which the
        // dlclose() below gives back.
        void *loaded = dlopen(kFileName, RTLD_NOW | RTLD_NOLOAD);
        if (!loaded)
            return 0;
        dlclose(loaded); // the driver's hold keeps it loaded
    }
    // If only the driver had loaded the library, this fills the table now, since the shutdown
    // function is reached through it.
    const Functions *f = functions();
    return f ? f->shutdown(timeoutMs, reason) : 0;
}

} // namespace Fbclient
