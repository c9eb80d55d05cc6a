#pragma once
// The data grid of every list and search window: a tree view over a TDataSetModel that sorts by
// header click (through the dataset's index), groups rows by one or more columns, searches as
// the user types, lets the user choose the columns, shows footer and group totals, selects
// several rows, colours rows through a hook, keeps its layout in the settings and exports what
// it shows to CSV, Excel, HTML, XML and text.
#include <QAbstractItemModel>
#include <QColor>
#include <QHash>
#include <QSet>
#include <QPointer>
#include <QStringList>
#include <QTreeView>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "dataset/DataSetModel.h"
#include "frame/data/Rutines.h"

class QSettings;
class QHBoxLayout;
class QLabel;
class TGridPie;

enum class TTipoResumen { Suma, Cuenta, Minimo, Maximo, Media };

// Rows of the dataset model as the grid shows them: flat, or under group rows.
class TModeloGrid : public QAbstractItemModel {
  Q_OBJECT
 public:
  explicit TModeloGrid(TDataSetModel* origen, QObject* parent = nullptr);

  TDataSetModel* Origen() const { return origen_; }
  // Model columns (fields) the rows are grouped by, outermost first.
  void SetAgrupacion(const std::vector<int>& columnas);
  const std::vector<int>& Agrupacion() const { return agrupar_; }

  // formato: the text of the total, "%1" standing for the number as the column shows it
  // ("Encargos %1", "%1 €"); empty: the number. formatoGrupo: the same on group rows, when
  // they say it otherwise ("Total: %1 €"); empty: as formato.
  // propio: the footer's text worked by the window (a figure of the whole, not a total of the
  // rows); group rows keep the total of their rows.
  struct TResumen {
    int columna;
    TTipoResumen tipo;
    QString formato = {};
    QString formatoGrupo = {};
    std::function<QString()> propio = {};
  };
  void SetResumenes(std::vector<TResumen> r) { resumenes_ = std::move(r); }
  const std::vector<TResumen>& Resumenes() const { return resumenes_; }
  // Total of one column over some dataset rows (all visible rows when filas is null).
  QVariant Resumen(const TResumen& r, const std::vector<int>* filas) const;
  QString TextoResumen(const TResumen& r, const std::vector<int>* filas) const;

  // Colour hook: dataset row, model column, background and text colour to change.
  std::function<void(int fila, int columna, QColor& fondo, QColor& texto)> AlColorear;

  // Editing in place (off: the grid only shows). Read-only and calculated fields stay so.
  void SetEditable(bool on) { editable_ = on; }
  bool Editable() const { return editable_; }
  // A 1/0 column shown and edited as a check box.
  void SetCasilla(const QString& campo) { casillas_.insert(campo.toUpper()); }
  bool EsCasilla(TField* f) const;
  // A key column shown and chosen by the text of another dataset's row.
  struct TLookup {
    QPointer<TClientDataSet> lista;
    QString clave, texto;
  };
  void SetLookup(const QString& campo, const TLookup& l) { lookups_[campo.toUpper()] = l; }
  const TLookup* Lookup(TField* f) const;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  // Set when the last typed value was refused: the cell stays open instead of moving on.
  bool Rechazado = false;

  bool EsGrupo(const QModelIndex& i) const;
  // Dataset row (0-based) of a data row; -1 for a group row.
  int FilaDatos(const QModelIndex& i) const;
  QModelIndex IndiceDeFila(int filaDatos, int columna = 0) const;
  // Dataset rows in the order shown (group order, then dataset order).
  std::vector<int> FilasEnOrden() const;
  // Rows of a group row and all groups below it.
  std::vector<int> FilasDeGrupo(const QModelIndex& grupo) const;

  QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  struct TGrupo {
    int padre = -1;          // group index, -1 at the top
    int posicion = 0;        // row under its parent
    int columna = 0;
    QVariant valor;
    std::vector<int> hijos;  // child groups
    std::vector<int> filas;  // dataset rows (deepest level only)
  };
  void Reconstruir();
  int GrupoDe(const QModelIndex& i) const;  // -1 when the index is a data row or invalid
  int GrupoPadre(const QModelIndex& i) const { return i.isValid() ? int(i.internalId()) - 1 : -2; }
  void Reunir(int grupo, std::vector<int>& out) const;

  TDataSetModel* origen_;
  std::vector<int> agrupar_;
  std::vector<TGrupo> grupos_;
  std::vector<int> raiz_;                  // top-level groups
  std::vector<std::pair<int, int>> donde_;  // per dataset row: group, position
  int filas_ = 0;                           // dataset rows the groups were built from
  std::vector<TResumen> resumenes_;
  bool editable_ = false;
  QSet<QString> casillas_;
  QHash<QString, TLookup> lookups_;
};

class TVistaGrid : public QTreeView {
  Q_OBJECT
 public:
  using QTreeView::QTreeView;
  void keyboardSearch(const QString& search) override;
  // A fitted column is as wide as its footer's text too.
  int sizeHintForColumn(int column) const override;
  bool Editando() const { return state() == EditingState; }
 signals:
  void Activada();                        // Enter or double click on a data row
  void BusquedaTeclada(const QString& texto);
  // Editing in place: Enter or Tab asks for the next cell (false: the previous one), Esc out
  // of an editor for the row's change to be cancelled, Down on the last row for a new row.
  void Avanzar(bool adelante);
  void CancelarFila();
  void FilaNueva();
 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
 private:
  QString buscado_;
  qint64 ultimaTecla_ = 0;
};

class TGridDatos : public QWidget {
  Q_OBJECT
 public:
  explicit TGridDatos(QWidget* parent = nullptr);
  ~TGridDatos() override;

  // Shows a dataset (or clone); the grid does not own it. nullptr disconnects.
  void SetDataSet(TClientDataSet* ds);
  TClientDataSet* DataSet() const;
  TDataSetModel* ModeloDatos() const { return datos_.get(); }
  TModeloGrid* Modelo() const { return modelo_.get(); }
  TVistaGrid* Vista() const { return vista_; }
  QWidget* PanelAgrupar() const { return panelAgrupar_; }

  // Columns by field name (case ignored); -1 when the field has no column.
  int Columna(const QString& campo) const;
  QString CampoDeColumna(int columna) const;
  void MostrarColumna(const QString& campo, bool visible);
  bool ColumnaVisible(const QString& campo) const;
  // Visible fields in the order shown.
  QStringList ColumnasVisibles() const;
  void MoverColumna(const QString& campo, int posicionVisual);
  void SetAnchoColumna(const QString& campo, int ancho);
  int AnchoColumna(const QString& campo) const;

  // Orders the dataset by the column (what a header click does).
  void Ordenar(const QString& campo, bool descendente = false);
  QString CampoOrden() const { return campoOrden_; }
  bool OrdenDescendente() const { return descendente_; }
  // Invoked for header clicks before the grid orders; a list routes it to its own ordering.
  std::function<void(const QString& campo, bool descendente)> AlOrdenar;

  void Agrupar(const QStringList& campos);
  QStringList Agrupacion() const;
  void ExpandirTodo();
  void ContraerTodo();
  void ExpandirPrimerGrupo();

  // Moves to the first row, in the order shown, whose text in the current column (the first
  // visible column when there is none) starts with `texto`, letter case ignored. The text is
  // compared as it stands: no character of it is a pattern. False when no row matches.
  bool BuscarIncremental(const QString& texto);

  void AnadirResumen(const QString& campo, TTipoResumen tipo);
  // A total shown in a text of its own in the footer ("%1 €") and on the group rows ("Total: %1 €").
  void AnadirResumen(const QString& campo, TTipoResumen tipo, const QString& formato, const QString& formatoGrupo);
  // A count shown in a text of its own ("Encargos %1").
  void AnadirCuenta(const QString& campo, const QString& formato);
  // A footer whose text the caller works out, for a figure that is not a total of the rows
  // shown (a percentage of two totals).
  void AnadirResumenPropio(const QString& campo, std::function<QString()> texto);
  // Text under a column in the footer; empty when the column has no total.
  QString TextoPie(const QString& campo) const;

  void SetSeleccionMultiple(bool multiple);
  bool SeleccionMultiple() const { return multiple_; }
  // Dataset rows chosen, in the order the user chose them (the current row when none).
  std::vector<int> FilasSeleccionadas() const;
  void SeleccionarFila(int filaDatos, bool anadir = false);
  int FilaActual() const;  // dataset row, -1 when none

  // Editing in place, for the grids the staff type into (lines, flags, matrices): Enter and
  // Tab go to the next cell, past the last one a new row is added (where the grid may add
  // rows), Esc cancels the row's change. The change goes through the dataset's fields as a bound control's would.
  void SetEditable(bool on);
  bool Editable() const { return modelo_ && modelo_->Editable(); }
  void SetCasilla(const QString& campo);
  void SetLookup(const QString& campo, TClientDataSet* lista, const QString& clave, const QString& texto);
  // Moves to the next (or previous) editable cell and opens its editor.
  void SiguienteCelda(bool adelante);
  // Appends a row and opens its first editable cell (what Down on the last row does).
  void AnadirFila();
  // Off for a grid over a fixed set of rows (the rows of another table, or rows that come only
  // from elsewhere): its cells are edited, but no key nor AnadirFila adds a row. On by default.
  void SetPermiteAnadirFilas(bool on) { anadirFilas_ = on; }
  bool PermiteAnadirFilas() const { return anadirFilas_; }

  // Column chooser ("Personalizar Columnas"), run as a modal dialog.
  void PersonalizarColumnas();

  // Layout (visible columns, order, widths, grouping, sorting) under a settings group (a path
  // of keys; the group is replaced).
  void GuardarLayout(QSettings& s, const QString& grupo) const;
  // False when nothing was stored there.
  bool CargarLayout(QSettings& s, const QString& grupo);

  // What the grid shows, as a table for the exports and the printout: visible columns in the
  // order shown, rows in the order shown.
  std::unique_ptr<TTablaExportable> TablaMostrada(const QString& nombre) const;
  // By the file's extension: .csv, .xlsx, .html/.htm, .xml, .txt. On failure the user is told
  // and false is returned.
  bool Exportar(const QString& fichero, const QString& nombre = QStringLiteral("Datos"));

  static QString TextoValorCelda(TField* f, const QVariant& v);
  // A caption or component name as one settings key ('/' and '\\' would split it).
  static QString NombreClave(const QString& s);

 signals:
  void Activada();
  void FilaCambiada(int filaDatos);

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  // A field its window made invisible (a key, a soft-delete flag) has no column to show.
  void OcultarCamposInvisibles();
  void Conectar();
  void ActualizarPanel();
  void ActualizarPie();
  void MenuCabecera(const QPoint& p);
  void SeguirCursor(int fila);
  int ColumnaActual() const;  // the current cell's column, else the first one shown
  void CancelarFila();
  // Runs a change of the dataset; a refusal is shown and false returned.
  bool Intentar(const std::function<void()>& cambio);
  bool editable_ = false;
  bool anadirFilas_ = true;
  QStringList casillas_;
  struct TLookupPendiente { QString campo; QPointer<TClientDataSet> lista; QString clave, texto; };
  std::vector<TLookupPendiente> lookups_;

  std::unique_ptr<TDataSetModel> datos_;
  std::unique_ptr<TModeloGrid> modelo_;
  TVistaGrid* vista_;
  QWidget* panelAgrupar_;
  QHBoxLayout* capasAgrupar_;
  QLabel* lblAgrupar_;
  TGridPie* pie_;
  QString campoOrden_;
  bool descendente_ = false;
  bool multiple_ = false;
  bool siguiendo_ = false;
  std::vector<int> ordenSeleccion_;  // dataset rows in the order chosen
  friend class TGridPie;
};
