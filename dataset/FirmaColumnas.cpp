/*
 * Asks the Firebird client library to describe the select columns of a statement Qt has already
 * run, and returns the raw answer as bytes to compare. The bytes are walked only to find where the
 * answer ends, and whatever prevents a complete answer gives an empty array.
 */
#include "dataset/FirmaColumnas.h"

#include <QMetaObject>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlResult>
#include <QVariant>
#include <ibase.h>

QByteArray FirmaColumnas(const QSqlQuery& q) {
  const QSqlResult* r = q.result();
  if (!r || !q.driver() || qstrcmp(q.driver()->metaObject()->className(), "QIBaseDriver") != 0) return {};
  const QVariant h = r->handle();
  // The handle comes inside a QVariant, so its size is checked before its bytes are read as a
  // statement handle.
  if (!h.isValid() || h.metaType().sizeOf() != qsizetype(sizeof(isc_stmt_handle))) return {};
  isc_stmt_handle stmt = *static_cast<const isc_stmt_handle*>(h.constData());
  if (!stmt) return {};
  static const char items[] = {isc_info_sql_select,   isc_info_sql_describe_vars, isc_info_sql_sqlda_seq,
                               isc_info_sql_type,     isc_info_sql_sub_type,      isc_info_sql_scale,
                               isc_info_sql_length,   isc_info_sql_field,         isc_info_sql_relation,
                               isc_info_sql_alias,    isc_info_sql_describe_end};
  QByteArray buf(16384, '\0');
  ISC_STATUS_ARRAY status;
  if (isc_dsql_sql_info(status, &stmt, short(sizeof(items)), items, short(buf.size()), buf.data()) != 0) return {};
  // Walks the answer to its end; a truncated one is no signature.
  const char* p = buf.constData();
  const char* fin = p + buf.size();
  while (p < fin) {
    const char c = *p++;
    if (c == isc_info_end) return buf.left(int(p - buf.constData()));
    if (c == isc_info_truncated) return {};
    if (c == isc_info_sql_select || c == isc_info_sql_describe_end) continue;
    if (fin - p < 2) return {};
    // After its tag, an item has a two-byte length and that many bytes: a length of 4 moves p on
    // by 6.
    const long n = isc_vax_integer(p, 2);
    p += 2 + n;
  }
  return {};
}
