#pragma once

// For the client's types and constants only: the program does not link libfbclient, it calls the
// functions it needs through Fbclient:: below. Qt's Firebird driver loads the library as the first
// connection is made, on whatever thread makes it; the start of the program does not wait for it.
#include <ibase.h>

#include <string>

namespace Fbclient {

inline constexpr const char *kFileName = "libfbclient.so.2";

// The first call below loads the library (on any thread; the others wait), which stays to the end
// of the process. Without it, or with one that lacks a function below, every call that reports
// through a status vector fails with isc_unavailable and fb_interpret() gives the reason, which is
// also logged once.
// Whether the library has been loaded already; never loads it.
bool isLoaded();
// Why the library cannot be used; empty when it can. Loads it first.
std::string problem();

// The client's functions as it declares them, loaded at the first call.
ISC_STATUS isc_attach_database(ISC_STATUS *status, short nameLength, const ISC_SCHAR *name, isc_db_handle *db,
    short dpbLength, const ISC_SCHAR *dpb);
ISC_STATUS isc_create_database(ISC_STATUS *status, short nameLength, const ISC_SCHAR *name, isc_db_handle *db,
    short dpbLength, const ISC_SCHAR *dpb, short type);
ISC_STATUS isc_detach_database(ISC_STATUS *status, isc_db_handle *db);
ISC_STATUS isc_drop_database(ISC_STATUS *status, isc_db_handle *db);
ISC_STATUS isc_database_info(ISC_STATUS *status, isc_db_handle *db, short itemsLength, const ISC_SCHAR *items,
    short bufferLength, ISC_SCHAR *buffer);
ISC_STATUS isc_dsql_allocate_statement(ISC_STATUS *status, isc_db_handle *db, isc_stmt_handle *statement);
ISC_STATUS isc_dsql_describe(
    ISC_STATUS *status, isc_stmt_handle *statement, unsigned short dialect, XSQLDA *sqlda);
ISC_STATUS isc_dsql_describe_bind(
    ISC_STATUS *status, isc_stmt_handle *statement, unsigned short dialect, XSQLDA *sqlda);
ISC_STATUS isc_dsql_execute(ISC_STATUS *status, isc_tr_handle *transaction, isc_stmt_handle *statement,
    unsigned short dialect, const XSQLDA *sqlda);
ISC_STATUS isc_dsql_fetch(
    ISC_STATUS *status, isc_stmt_handle *statement, unsigned short dialect, const XSQLDA *sqlda);
ISC_STATUS isc_dsql_free_statement(ISC_STATUS *status, isc_stmt_handle *statement, unsigned short option);
ISC_STATUS isc_dsql_prepare(ISC_STATUS *status, isc_tr_handle *transaction, isc_stmt_handle *statement,
    unsigned short length, const ISC_SCHAR *text, unsigned short dialect, XSQLDA *sqlda);
ISC_STATUS isc_dsql_sql_info(ISC_STATUS *status, isc_stmt_handle *statement, short itemsLength,
    const ISC_SCHAR *items, short bufferLength, ISC_SCHAR *buffer);
// One attachment only, as the program starts every transaction of its own.
ISC_STATUS isc_start_transaction(ISC_STATUS *status, isc_tr_handle *transaction, short count,
    isc_db_handle *db, unsigned short tpbLength, const ISC_SCHAR *tpb);
ISC_STATUS isc_commit_transaction(ISC_STATUS *status, isc_tr_handle *transaction);
ISC_STATUS isc_rollback_transaction(ISC_STATUS *status, isc_tr_handle *transaction);
ISC_STATUS fb_cancel_operation(ISC_STATUS *status, isc_db_handle *db, ISC_USHORT option);
ISC_LONG fb_interpret(ISC_SCHAR *buffer, unsigned int size, const ISC_STATUS **vector);

ISC_LONG isc_vax_integer(const ISC_SCHAR *bytes, short length); // 0 without the library
void isc_get_client_version(ISC_SCHAR *text); // an empty text without the library
// Shuts the engine down when the library is loaded, by a call here or by Qt's driver; 0 (nothing to
// shut down) when it is not, and it is not loaded for this.
int fb_shutdown(unsigned int timeoutMs, int reason);

} // namespace Fbclient
