#pragma once
// Working copies: the rows of one document copied from its real table into a scratch table
// (TM_*) for one editing session. Grids and database procedures work on the scratch rows; the
// save writes the marked ones back (TMP_MODIFICADO = 1), deletes the real rows removed from the
// copy and resets the marks; closing the window clears the session's rows.
//
// Statements are built only from the program's own table and column names (plain identifiers,
// the columns read from the system tables) and select the document by its key column with a
// bound value. Omplir and Desar join an open TTransaccion on the connection; without one each
// runs in its own, so a save is never left half written.
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

class TTemporal;

// The module of the working copies (dmTMP): session numbers, the catalogue of columns that
// are not copied, the removal of scratch rows of sessions whose connection is gone.
class TdmTMP : public QObject {
  Q_OBJECT

 public:
  // Removes at once the scratch rows of sessions whose connection is gone.
  explicit TdmTMP(QObject* owner = nullptr, const QString& conexion = QString());
  ~TdmTMP() override;
  QString Conexion() const { return conexion_; }

  // spTMP_Sessio: a new session number from TM_TMP_AutoInc (output ID).
  qint64 NuevaSesion() const;
  // cdsNoReplicables: the columns of `taula` listed in RE_CAMPS_NO_REPLICABLES.
  QStringList NoReplicables(const QString& taula) const;
  // The columns of a table in their order, from the system tables.
  QStringList Columnas(const QString& taula) const;
  // Deletes from every TM_ table the rows of the sessions of this database user whose
  // connection no longer exists, and forgets those sessions. Housekeeping: a failure leaves
  // them for the next time.
  void LimpiarSesionesPerdidas() const;
  // Ties a session to this connection (after a reconnection it has another). False when the
  // session was forgotten as lost; with `crear` it is then registered again.
  bool RenovarSesion(qint64 sessio, bool crear) const;

  // The copy being saved, while Desar runs.
  TTemporal* Actual = nullptr;

 private:
  QString conexion_;
  mutable QStringList tablas_;  // the TM_ tables, read once
};

extern TdmTMP* dmTMP;
// Creates dmTMP on the program's connection (at start, after the data module).
void CrearModuloTemporal(QObject* owner);

class TTemporal {
 public:
  // A new session (TM_TMP_AutoInc), or one shared with another copy of the same window.
  static std::unique_ptr<TTemporal> Create(TdmTMP* modulo = nullptr);
  static std::unique_ptr<TTemporal> CreateAmbSessio(qint64 sessio, TdmTMP* modulo = nullptr);

  QString TaulaTemporal;  // "TM_ALB_LINEAS"
  QString Taula;          // "CO_ALB_LINEAS"
  QString CampClau;       // "ALI_ID"
  // The document's rows: CampFiltre = ValorFiltre ("ALI_ALB_ID", the note's key).
  QString CampFiltre;
  QVariant ValorFiltre;
  qint64 Sessio() const { return sessio_; }

  // Buidar, then copies the document's real rows into the scratch table with all marks at 0.
  void Omplir();
  // Writes the session's marked rows back (update by CampClau, or insert), deletes the real
  // rows that were in the copy when it was filled and are gone from it (never rows someone else
  // added since), and resets the marks. Throws on any database error; the caller rolls back.
  // A copy whose rows were removed as lost (its connection went away) is refused whole.
  void Desar();
  // Deletes the session's rows of the scratch table.
  void Buidar();

 private:
  TTemporal(qint64 sessio, TdmTMP* modulo);
  struct TCopiadas;
  QStringList ColumnasCopiadas() const;
  void ComprobarNombres() const;

  qint64 sessio_;
  TdmTMP* modulo_;
  // Keys of the real rows the copy holds since the last fill or committed save.
  std::shared_ptr<TCopiadas> copiadas_;
};
