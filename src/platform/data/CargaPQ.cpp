// The PostgreSQL client's functions the program calls, loaded on first use (see CargaTardia.h).

#include "CargaTardia.h"

#include <libpq-fe.h>

namespace {
// Defines the libpq functions under their own names, so that callers compile and link as usual
// while the library itself is opened at the first call. Each forwarding definition asks pq() for
// the real address once, keeps it in a local static and passes later calls straight on. pq() holds
// the one loader they share; being a local static, it is built on first use, safely across threads
// and whatever the initialisation order of other globals.
TCargaTardia &pq() {
    // The loader keeps only the pointer to this name, which a string literal allows because it
    // lives as long as the program.
    static TCargaTardia carga("libpq.so.5");
    return carga;
}
} // namespace

// To add a function, repeat its prototype from libpq-fe.h exactly and then list the parameter
// names in the same order. Both lists keep their parentheses, since their commas would otherwise
// split the macro's arguments. If the lookup throws, the static stays unset, so the next call
// looks again; a library that failed to load is not reopened, and every later call fails the same
// way.
VZ_ENCAMINHA(pq(), PGconn *, PQconnectdbParams, (const char *const *c, const char *const *v, int e),
             (c, v, e))
VZ_ENCAMINHA(pq(), void, PQfinish, (PGconn * c), (c))
VZ_ENCAMINHA(pq(), ConnStatusType, PQstatus, (const PGconn *c), (c))
VZ_ENCAMINHA(pq(), PGTransactionStatusType, PQtransactionStatus, (const PGconn *c), (c))
VZ_ENCAMINHA(pq(), char *, PQerrorMessage, (const PGconn *c), (c))
VZ_ENCAMINHA(pq(), char *, PQuser, (const PGconn *c), (c))
VZ_ENCAMINHA(pq(), int, PQsocket, (const PGconn *c), (c))
VZ_ENCAMINHA(pq(), int, PQbackendPID, (const PGconn *c), (c))
VZ_ENCAMINHA(pq(), PQnoticeProcessor, PQsetNoticeProcessor, (PGconn * c, PQnoticeProcessor p, void *a),
             (c, p, a))
VZ_ENCAMINHA(pq(), PGresult *, PQexec, (PGconn * c, const char *q), (c, q))
VZ_ENCAMINHA(pq(), PQconninfoOption *, PQconninfo, (PGconn * c), (c))
VZ_ENCAMINHA(pq(), void, PQconninfoFree, (PQconninfoOption * o), (o))
VZ_ENCAMINHA(pq(), PGcancel *, PQgetCancel, (PGconn * c), (c))
VZ_ENCAMINHA(pq(), int, PQcancel, (PGcancel * k, char *e, int n), (k, e, n))
VZ_ENCAMINHA(pq(), void, PQfreeCancel, (PGcancel * k), (k))
VZ_ENCAMINHA(pq(), PGresult *, PQexecParams,
             (PGconn * c, const char *q, int n, const Oid *t, const char *const *v, const int *l,
              const int *f, int r),
             (c, q, n, t, v, l, f, r))
VZ_ENCAMINHA(pq(), PGresult *, PQprepare, (PGconn * c, const char *s, const char *q, int n, const Oid *t),
             (c, s, q, n, t))
VZ_ENCAMINHA(pq(), int, PQsendQuery, (PGconn * c, const char *q), (c, q))
VZ_ENCAMINHA(pq(), int, PQsendPrepare, (PGconn * c, const char *s, const char *q, int n, const Oid *t),
             (c, s, q, n, t))
VZ_ENCAMINHA(pq(), int, PQsendQueryParams,
             (PGconn * c, const char *q, int n, const Oid *t, const char *const *v, const int *l,
              const int *f, int r),
             (c, q, n, t, v, l, f, r))
VZ_ENCAMINHA(pq(), int, PQsendQueryPrepared,
             (PGconn * c, const char *s, int n, const char *const *v, const int *l, const int *f, int r),
             (c, s, n, v, l, f, r))
VZ_ENCAMINHA(pq(), PGresult *, PQgetResult, (PGconn * c), (c))
VZ_ENCAMINHA(pq(), int, PQisBusy, (PGconn * c), (c))
VZ_ENCAMINHA(pq(), int, PQconsumeInput, (PGconn * c), (c))
VZ_ENCAMINHA(pq(), int, PQenterPipelineMode, (PGconn * c), (c))
VZ_ENCAMINHA(pq(), int, PQexitPipelineMode, (PGconn * c), (c))
VZ_ENCAMINHA(pq(), int, PQpipelineSync, (PGconn * c), (c))
VZ_ENCAMINHA(pq(), ExecStatusType, PQresultStatus, (const PGresult *r), (r))
VZ_ENCAMINHA(pq(), char *, PQresultErrorField, (const PGresult *r, int c), (r, c))
VZ_ENCAMINHA(pq(), char *, PQresultErrorMessage, (const PGresult *r), (r))
VZ_ENCAMINHA(pq(), int, PQntuples, (const PGresult *r), (r))
VZ_ENCAMINHA(pq(), int, PQnfields, (const PGresult *r), (r))
VZ_ENCAMINHA(pq(), char *, PQfname, (const PGresult *r, int c), (r, c))
VZ_ENCAMINHA(pq(), Oid, PQftype, (const PGresult *r, int c), (r, c))
VZ_ENCAMINHA(pq(), char *, PQgetvalue, (const PGresult *r, int l, int c), (r, l, c))
VZ_ENCAMINHA(pq(), int, PQgetlength, (const PGresult *r, int l, int c), (r, l, c))
VZ_ENCAMINHA(pq(), int, PQgetisnull, (const PGresult *r, int l, int c), (r, l, c))
VZ_ENCAMINHA(pq(), char *, PQcmdTuples, (PGresult * r), (r))
VZ_ENCAMINHA(pq(), void, PQclear, (PGresult * r), (r))
VZ_ENCAMINHA(pq(), unsigned char *, PQunescapeBytea, (const unsigned char *t, size_t *n), (t, n))
VZ_ENCAMINHA(pq(), void, PQfreemem, (void *p), (p))
