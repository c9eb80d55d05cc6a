/*
 * Builds small SQLite files that take the place of Access databases and reads them back as text.
 * The three creators differ only in file name and table definitions, and share one routine that
 * starts from an empty file. Creation and reading open the file with the same connection settings,
 * each through a short-lived database object.
 */
#include "tests/support/BasesAccess.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>

using Plataforma::TBaseAccess;

Plataforma::TConexionAccess ConexionAccessPrueba() {
  // The second string asks for the key of the last inserted row in SQLite's own way, since SQLite
  // lacks the @@IDENTITY of Access.
  return {QStringLiteral("DRIVER=SQLite3;Database=%1"), QStringLiteral("SELECT last_insert_rowid()")};
}

namespace {
QString Crear(const QString& carpeta, const char* nombre, const QStringList& tablas) {
  const QString f = QDir(carpeta).filePath(QString::fromLatin1(nombre));
  // An older file is removed first, because CREATE TABLE fails on a table that already exists;
  // calling again in the same folder therefore starts from empty tables.
  QFile::remove(f);
  TBaseAccess bd(f, ConexionAccessPrueba());
  for (const QString& t : tablas) bd.Ejecutar(t);
  return f;
}
}  // namespace

// The column [add] is bracketed because ADD is an SQL keyword, and SQLite accepts the brackets of
// Access. Powers are TEXT, so "+1.00" is kept as written.
QString CrearNHTran(const QString& carpeta) {
  return Crear(carpeta, "NHTran.mdb",
               {"CREATE TABLE ORD_CNTL (pageno INTEGER PRIMARY KEY, status INTEGER, ordmode INTEGER, inpmode INTEGER, "
                "regdate DATE, useddate DATE, remarks TEXT, custcode TEXT, shipto TEXT, operator TEXT, ref TEXT, "
                "patient TEXT, ordlencont INTEGER, ordlensno INTEGER, powercont INTEGER, rspcont INTEGER, lspcont INTEGER)",
                "CREATE TABLE ORD_LENS (pageno INTEGER, seqno INTEGER, lensyukoflg INTEGER, ryukoflg INTEGER, rkihonabr TEXT, "
                "rcolabr TEXT, rcoatabr TEXT, lyukoflg INTEGER, lkihonabr TEXT, lcolabr TEXT, lcoatabr TEXT, rzaiflg TEXT, "
                "lzaiflg TEXT, rdenabr TEXT, ldenabr TEXT, rrsv TEXT, lrsv TEXT, rbunid INTEGER, rserid INTEGER, "
                "rkihonid INTEGER, rsyotenflg TEXT, rzindex INTEGER, lbunid INTEGER, lserid INTEGER, lkihonid INTEGER, "
                "lsyotenflg TEXT, lzindex INTEGER)",
                "CREATE TABLE ord_pow (pageno INTEGER, seqno INTEGER, sph TEXT, cyl TEXT, ax TEXT, [add] TEXT, "
                "premarks TEXT, qty INTEGER)",
                "CREATE TABLE ord_spinst (pageno INTEGER, rlid INTEGER, seqno INTEGER, sppair INTEGER, spinst TEXT, "
                "spfbctsno INTEGER)"});
}

QString CrearNHMast(const QString& carpeta) {
  return Crear(carpeta, "NHMast.mdb", {"CREATE TABLE SLBASIC (code TEXT, gid SMALLINT, sid SMALLINT, bid SMALLINT)"});
}

// The AUTOINCREMENT keys are never reused, even after a delete. Unlike TEXT, the NUMERIC columns
// turn text into numbers, so "2.00" is stored as 2.
QString CrearMultiLab(const QString& carpeta) {
  return Crear(carpeta, "MultiLab.mdb",
               {"CREATE TABLE JOB (JOB_Id INTEGER PRIMARY KEY AUTOINCREMENT, JOB_Alias TEXT, JOB_Inicio DATETIME, "
                "JOB_Estado INTEGER, JOB_Enviado INTEGER, JOB_Observaciones TEXT, JOB_Material INTEGER)",
                "CREATE TABLE JOBEYE (EYE_Id INTEGER PRIMARY KEY AUTOINCREMENT, JOB_Id INTEGER, EYE_Side INTEGER, "
                "LEN_Id INTEGER, EYE_Esfera NUMERIC, EYE_Cilindro NUMERIC, EYE_Eje NUMERIC, EYE_Adicion NUMERIC, "
                "EYE_Diametro TEXT, EYE_Puente NUMERIC, EYE_HMix NUMERIC, EYE_HBox NUMERIC)",
                "CREATE TABLE EYE_TRAT (EYE_Id INTEGER, TRA_Id INTEGER)",
                "CREATE TABLE EYE_COL (EYE_Id INTEGER, COL_Id INTEGER)",
                "CREATE TABLE EYE_SUP (EYE_Id INTEGER, SUP_Id INTEGER)"});
}

QStringList FilasAccess(const QString& fichero, const QString& sql) {
  TBaseAccess bd(fichero, ConexionAccessPrueba());
  QSqlQuery q = bd.Ejecutar(sql);
  QStringList filas;
  while (q.next()) {
    QStringList v;
    // A row holding 7, null and "x" becomes "7|NULL|x". Rows keep the query's order, so a
    // comparison of several rows needs an ORDER BY.
    for (int i = 0; i < q.record().count(); ++i) v << (q.value(i).isNull() ? QStringLiteral("NULL") : q.value(i).toString());
    filas << v.join(u'|');
  }
  return filas;
}
