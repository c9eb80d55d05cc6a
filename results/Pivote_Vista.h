#pragma once
// The pivot on screen: the four areas as lists whose fields the user drags from one to another
// with the mouse, and the table the model computes (a double click on a group's line collapses
// or expands it). And the pivot as a table for the exports.
#include <QListWidget>
#include <QWidget>

#include "export/Exportar.h"
#include "results/core/Pivote.h"

class QTableView;
class TModeloTablaPivote;

// One area: its fields in order. A field pressed here and released over another area (or
// another place of this one) moves there.
class TAreaCamposPivote : public QListWidget {
  Q_OBJECT
 public:
  TAreaCamposPivote(TAreaPivote area, QWidget* parent);
  TAreaPivote Area() const { return area_; }
 signals:
  void CampoSoltado(const QString& campo, TAreaPivote destino, int posicion);

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  TAreaPivote area_;
  QString arrastrado_;
  QPoint origen_;
  bool arrastrando_ = false;
};

// The pivot as shown: a column per row level (with the measure's name when the measures lie
// along the rows), then a column per column line; amounts as numbers.
class TTablaPivote : public TTablaExportable {
 public:
  explicit TTablaPivote(const TModeloPivote& p) : p_(p) {}
  QString Nombre() const override { return QStringLiteral("Cubo"); }
  int NumCampos() const override;
  QString NombreCampo(int campo) const override { return EtiquetaCampo(campo); }
  QString EtiquetaCampo(int campo) const override;
  bool CampoVisible(int) const override { return true; }
  int NumFilas() const override { return int(p_.CabecerasFila().size()); }
  QVariant Valor(int fila, int campo) const override;
  TTipoCampoExportable TipoCampo(int campo) const override;
  QString TextoMostrado(int fila, int campo) const override;
  int NivelesFila() const;

 private:
  const TModeloPivote& p_;
};

class TVistaPivote : public QWidget {
  Q_OBJECT
 public:
  explicit TVistaPivote(QWidget* parent = nullptr);
  ~TVistaPivote() override;
  TModeloPivote& Modelo() { return modelo_; }
  // Computes again and shows it.
  void Refrescar();
  TAreaCamposPivote* Area(TAreaPivote a) const;
  QTableView* Tabla() const { return tabla_; }
  // The displayed table: cell text at a line and column of the view.
  QString Texto(int fila, int columna) const;

 private:
  void Mover(const QString& campo, TAreaPivote destino, int posicion);
  void AlternarGrupo(int fila, int columna);
  TModeloPivote modelo_;
  TAreaCamposPivote *filtros_, *columnas_, *filas_, *datos_;
  QTableView* tabla_;
  TModeloTablaPivote* tablaModelo_;
};
