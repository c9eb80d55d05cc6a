/*
 * Builds the page of product details that a purchase line shows for its group and keeps its side
 * boxes in step with the data. CrearPaginaGrupoCompra uses a short-lived builder to lay out bound
 * edits in a grid, with rows for powers and sides below, and returns pointers to the controls.
 * ConectarLados then makes clicks write the side flags, MostrarLados loads those flags back, and
 * MostrarColorLente shows a frame's lens colour by category. Controls a group lacks stay null,
 * which these later functions test before doing anything.
 */
#include "purchasing/Compras_P_Paginas.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QSignalBlocker>
#include <cmath>

#include "dataset/ClientDataSet.h"
#include "dataset/Field.h"
#include "frame/data/Data.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/WzControles.h"
#include "products/core/Productos_Nombres.h"

namespace {

// The frames' category whose lenses have a colour of their own.
constexpr qint64 kCategoriaSol = 2;

// Two decimals in the locale's format, without thousands grouping.
QString Numero(double d) {
  QLocale l;
  l.setNumberOptions(QLocale::OmitGroupSeparator);
  return l.toString(d, 'f', 2);
}

// Gathers the controls in `p` while it lays them out. The builder can be destroyed as soon as the
// page is done, because its widgets belong to the page widget and not to it.
class TConstructor {
 public:
  TConstructor(QWidget* padre, TDataSource* ds, const QString& prefijo) : ds_(ds), prefijo_(prefijo) {
    p.pagina = new QWidget(padre);
    p.pagina->setObjectName(QStringLiteral("paginaGrupo"));
    raiz_ = new QVBoxLayout(p.pagina);
    raiz_->setContentsMargins(0, 0, 0, 0);
    g_ = new QGridLayout();
    // The grid is added first, so the rows of powers and sides stand below it whenever they are
    // created.
    raiz_->addLayout(g_);
  }
  // Every edit gets its column as prefix plus short name, which lets one page layout serve tables
  // whose columns differ only in the prefix.
  TWzEditAvancat* Edit(const char* nombre, const char* campo, const QString& pista = {}) {
    auto* e = new TWzEditAvancat(p.pagina);
    e->setObjectName(QString::fromLatin1(nombre));
    e->SetDataSource(ds_, prefijo_ + QString::fromLatin1(campo));
    if (!pista.isEmpty()) e->setToolTip(pista);
    return e;
  }
  // Two formats are given: the first writes the sign apart, as in "- 2.50", and the second is the
  // plain number, -2.50, with no blank after the sign.
  TWzEditAvancat* Potencia(const char* nombre, const char* campo, const QString& pista) {
    TWzEditAvancat* e = Edit(nombre, campo, pista);
    e->SetFormato([](const TField& f) { return TextoPotencia(f.Value()); },
                  [](const TField& f) { return Numero(f.AsFloat()); });
    return e;
  }
  TWzLookupComboAvancat* Lookup(const char* nombre, const char* campo, const char* lista, const char* clave,
                                const char* texto) {
    auto* c = new TWzLookupComboAvancat(p.pagina);
    c->setObjectName(QString::fromLatin1(nombre));
    c->SetDataSource(ds_, prefijo_ + QString::fromLatin1(campo));
    // The list is attached only when the data module exists and the lookup dataset is open;
    // otherwise the combo stays bound to its column but has no list.
    if (TClientDataSet* l = dmData ? dmData->Lookup(QString::fromLatin1(lista)) : nullptr; l && l->Active())
      c->SetLista(l, QString::fromLatin1(clave), QString::fromLatin1(texto));
    return c;
  }
  QLabel* Poner(const QString& etiqueta, QWidget* w) {
    auto* l = new QLabel(etiqueta, p.pagina);
    // Three pairs of caption and control fit in a row, so each pair takes two grid columns. The
    // fifth control (n_ = 4) goes to row 1, with its caption in column 2 and itself in column 3.
    g_->addWidget(l, n_ / 3, (n_ % 3) * 2);
    g_->addWidget(w, n_ / 3, (n_ % 3) * 2 + 1);
    ++n_;
    // The caption is returned for callers that must name it or hide it later.
    return l;
  }
  // Sphere, cylinder, axis and addition on one row, in the configured order.
  void Potencias(const char* esfera, const char* cilindro, const char* eje, const char* adicion, bool esferaPrimero) {
    p.txtEsfera = Potencia("txtEsfera", esfera, _("Esfera"));
    p.txtCilindro = Potencia("txtCilindro", cilindro, _("Cilindro"));
    // The axis is an angle, so it is a plain edit without the signed format of the other three.
    p.txtEje = Edit("txtEje", eje, _("Eje"));
    p.txtAdicion = Potencia("txtAdicion", adicion, _("Adición"));
    p.lblGrados = new QLabel(QStringLiteral("º"), p.pagina);
    p.lblGrados->setObjectName(QStringLiteral("lblGrados"));
    // The degree sign and a blank of its width stand after the first and the third edit, so
    // the two orders put the same edit widths at the same places.
    auto* blanco = new QLabel(p.pagina);
    // Both labels are fixed to the same width; if either could shrink or grow, the cylinder would
    // shift between the two orders.
    const int ancho = p.lblGrados->sizeHint().width();
    p.lblGrados->setFixedWidth(ancho);
    blanco->setFixedWidth(ancho);
    auto* fila = new QHBoxLayout();
    fila->addWidget(new QLabel(_("Graduación"), p.pagina));
    // Only sphere and axis change places: the row reads sphere, cylinder, axis or axis, cylinder,
    // sphere, and the cylinder stays in the middle. The degree sign follows the axis in both.
    QWidget* primero = esferaPrimero ? static_cast<QWidget*>(p.txtEsfera) : p.txtEje;
    QWidget* tercero = esferaPrimero ? static_cast<QWidget*>(p.txtEje) : p.txtEsfera;
    fila->addWidget(primero);
    fila->addWidget(esferaPrimero ? blanco : p.lblGrados);
    fila->addWidget(p.txtCilindro);
    fila->addWidget(tercero);
    fila->addWidget(esferaPrimero ? p.lblGrados : blanco);
    fila->addWidget(new QLabel(_("Adición"), p.pagina));
    fila->addWidget(p.txtAdicion);
    raiz_->addLayout(fila);
  }
  // These boxes have no data binding of their own: MostrarLados loads them and ConectarLados
  // writes them, because the two flags depend on each other.
  void Lados(const QString& derecho, const QString& izquierdo) {
    auto* fila = new QHBoxLayout();
    p.chkDerecho = new QCheckBox(derecho, p.pagina);
    p.chkDerecho->setObjectName(QStringLiteral("chkDerecho"));
    p.chkIzquierdo = new QCheckBox(izquierdo, p.pagina);
    p.chkIzquierdo->setObjectName(QStringLiteral("chkIzquierdo"));
    fila->addWidget(p.chkDerecho);
    fila->addWidget(p.chkIzquierdo);
    fila->addStretch(1);
    raiz_->addLayout(fila);
  }

  TPaginaGrupoCompra p;

 private:
  TDataSource* ds_;
  QString prefijo_;
  QVBoxLayout* raiz_;
  QGridLayout* g_;
  // Number of pairs placed so far; it sets the row and column of the next one, so the order of the
  // Poner calls is the order on screen.
  int n_ = 0;
};

}  // namespace

QString TextoPotencia(const QVariant& valor) {
  // No value gives an empty text instead of a zero, so an unfilled power differs from a real 0,
  // which reads "+ 0.00".
  if (valor.isNull() || !valor.isValid() || valor.toString().isEmpty()) return {};
  const double d = valor.toDouble();
  // The sign is written by hand with a blank after it, so the number itself is formatted without
  // one: -2.5 gives "- 2.50" and 1.25 gives "+ 1.25", with the locale's decimal sign.
  return (d < 0 ? QStringLiteral("- ") : QStringLiteral("+ ")) + Numero(std::abs(d));
}

TPaginaGrupoCompra CrearPaginaGrupoCompra(QWidget* padre, TDataSource* ds, const QString& prefijo, int grupo,
                                          bool esferaPrimero) {
  // `p` is a reference into the builder; the struct is copied out on return, and its pointers stay
  // valid for as long as the page does.
  TConstructor k(padre, ds, prefijo);
  TPaginaGrupoCompra& p = k.p;
  switch (grupo) {
    case GrupoProducto::Monturas: {
      k.Poner(_("Color"), p.txtColor = k.Edit("txtColor", "MONT_COLOR"));
      k.Poner(_("Calibre"), p.txtCalibreAro = k.Edit("txtCalibreAro", "MONT_FRENTE", _("Calibre Aro de la Montura")));
      k.Poner(QStringLiteral("X"), p.txtCalibrePuente = k.Edit("txtCalibrePuente", "MONT_PUENTE", _("Calibre Puente de la Montura")));
      k.Poner(_("Varilla"), p.txtVarilla = k.Edit("txtVarilla", "MONT_VARILLA"));
      k.Poner(_("Tipo"), p.cmbTipo = k.Lookup("cmbTipo", "MONT_SEX_ID", "cdsProd_Monturas_Sexo", "ID", "PMS_SEXO"));
      k.Poner(_("Material"),
              p.cmbMaterial = k.Lookup("cmbMaterial", "MONT_MAT_ID", "cdsProd_Monturas_Materiales", "ID", "PMM_MATERIAL"));
      // The caption is kept along with the edit, since MostrarColorLente must show or hide them
      // together.
      p.lblColorLente = k.Poner(_("Color Lente"), p.txtColorLente = k.Edit("txtColorLente", "MONT_COLOR_LENTE"));
      p.lblColorLente->setObjectName(QStringLiteral("lblColorLente"));
      break;
    }
    case GrupoProducto::Lentes:
      k.Poner(_("Tratamiento"), p.txtTratamiento = k.Edit("txtTratamiento", "CRIS_TRATAMIENTO"));
      // Despite its caption this is the general colour box, not txtColorLente, so
      // MostrarColorLente leaves it alone.
      k.Poner(_("Color Lente"), p.txtColor = k.Edit("txtColor", "CRIS_COLOR"));
      k.Poner(_("Diámetro"), p.txtDiametro = k.Edit("txtDiametro", "CRIS_DIAMETRO"));
      k.Poner(_("Abbe"), p.txtAbbe = k.Edit("txtAbbe", "CRIS_ABBE"));
      k.Poner(_("Índice"), p.txtIndice = k.Edit("txtIndice", "CRIS_INDICE"));
      k.Poner(_("Densidad"), p.txtDensidad = k.Edit("txtDensidad", "CRIS_DENSIDAD"));
      k.Poner(_("Material"),
              p.cmbMaterial = k.Lookup("cmbMaterial", "CRIS_MAT_ID", "cdsProd_Cristales_Materiales", "ID", "PCM_MATERIAL"));
      k.Potencias("CRIS_ESFERA", "CRIS_CILINDRO", "CRIS_EJE", "CRIS_ADICION", esferaPrimero);
      k.Lados(_("Lente Derecha"), _("Izquierda"));
      break;
    case GrupoProducto::Lentillas:
      k.Poner(_("Color"), p.txtColor = k.Edit("txtColor", "LENT_COLOR"));
      k.Poner(_("Radio Base"), p.txtRadioBase = k.Edit("txtRadioBase", "LENT_CURVA_BASE"));
      k.Poner(_("Zona óptica"), p.txtZonaOptica = k.Edit("txtZonaOptica", "LENT_ZONA_OPTICA"));
      k.Poner(_("Reposición"), p.txtReposicion = k.Edit("txtReposicion", "LENT_REPOSICION_CANTIDAD"));
      // The caption is empty because the interval completes the quantity placed just before it:
      // they are the fourth and fifth pairs, side by side in the second row.
      k.Poner(QString(), p.cmbIntervalo = k.Lookup("cmbIntervalo", "LENT_REPOSICION_INTERVALO", "cdsIntervalos", "INT_ID",
                                                   "INT_INTERVALO"));
      k.Poner(_("Diámetro"), p.txtDiametro = k.Edit("txtDiametro", "LENT_DIAMETRO"));
      k.Poner(_("Espesor"), p.txtEspesor = k.Edit("txtEspesor", "LENT_ESPESOR_CENTRAL"));
      k.Poner(_("Hidratación"), p.txtHidratacion = k.Edit("txtHidratacion", "LENT_HIDRATACION"));
      k.Poner(_("Unidades"), p.txtUnidadesCaja = k.Edit("txtUnidadesCaja", "LENT_UNIDADES"));
      // The box carries its own text and binding, so it goes into the grid with an empty caption.
      p.chkDesechable = TWzCheckAvancat::Crear(p.pagina, "chkDesechable", _("Desechable"), ds,
                                               prefijo + QStringLiteral("LENT_DESHECHABLE"));
      k.Poner(QString(), p.chkDesechable);
      k.Potencias("LENT_ESFERA", "LENT_CILINDRO", "LENT_EJE", "LENT_ADICION", esferaPrimero);
      k.Lados(_("Derecha"), _("Izq."));
      break;
    case GrupoProducto::Audifonos:
      k.Poner(_("Potencia Máxima"), p.txtPotenciaMaxima = k.Edit("txtPotenciaMaxima", "AUDI_POT_MAXIMA"));
      k.Poner(_("Ganancia Máxima"), p.txtGananciaMaxima = k.Edit("txtGananciaMaxima", "AUDI_GAN_MAXIMA"));
      k.Poner(_("Tipo Pila"), p.txtTipoPila = k.Edit("txtTipoPila", "AUDI_TIPO_PILA"));
      // Hearing aids have sides but no powers, so the sphere, cylinder and axis controls are not
      // created for this group.
      k.Lados(_("Audífono Derecho"), _("Audífono Izquierdo"));
      break;
    // A group without details still gets a page, with nothing in it, so the caller can add it to
    // its layout without a test.
    default:
      break;
  }
  return p;
}

void MostrarLados(const TPaginaGrupoCompra& p, const TClientDataSet& ds, const QString& prefijo) {
  // Testing the right box is enough, as Lados creates both together.
  if (!p.chkDerecho || !ds.Active()) return;
  // Signals are held back while the boxes are loaded, so that showing a line is not taken for a
  // change by the user.
  const QSignalBlocker a(p.chkDerecho), b(p.chkIzquierdo);
  // Only 1 counts as checked; another number leaves the box clear.
  p.chkDerecho->setChecked(ds.FieldByName(prefijo + QStringLiteral("DERECHO"))->AsInteger() == 1);
  p.chkIzquierdo->setChecked(ds.FieldByName(prefijo + QStringLiteral("IZQUIERDO"))->AsInteger() == 1);
}

void ConectarLados(const TPaginaGrupoCompra& p, TClientDataSet* ds, const QString& prefijo) {
  if (!p.chkDerecho) return;
  // The page struct is copied into the handler, so the caller's own may go away; the dataset is
  // kept as a pointer and must stay alive while the boxes can be clicked.
  auto escribir = [p, ds, prefijo](QCheckBox* elegido, bool marcado) {
    QCheckBox* otro = elegido == p.chkDerecho ? p.chkIzquierdo : p.chkDerecho;
    // The sides exclude each other, yet both may be clear: unchecking one does not check the
    // other.
    if (marcado) {
      const QSignalBlocker b(otro);
      otro->setChecked(false);
    }
    try {
      if (!ds->Editing()) ds->Edit();
      // Both flags are written on each click, since checking one side may have cleared the other.
      // With the right side set, a click on the left writes 0 and 1.
      ds->FieldByName(prefijo + QStringLiteral("DERECHO"))->SetValue(p.chkDerecho->isChecked() ? 1 : 0);
      ds->FieldByName(prefijo + QStringLiteral("IZQUIERDO"))->SetValue(p.chkIzquierdo->isChecked() ? 1 : 0);
    } catch (...) {
      // Without the right to change the line the buttons go back to what it holds.
      MostrarLados(p, *ds, prefijo);
      // Thrown on after the boxes are restored, so that the click handler below can show the
      // message.
      throw;
    }
  };
  // `clicked` comes from the user's action and not from setChecked, so clearing the other box does
  // not call the handler again.
  for (QCheckBox* c : {p.chkDerecho, p.chkIzquierdo})
    QObject::connect(c, &QCheckBox::clicked, c, [escribir, c](bool marcado) {
      // Exceptions must end here, as Qt does not support letting them pass out of a slot into its
      // event loop.
      try {
        escribir(c, marcado);
      } catch (const std::exception& e) {
        MostrarAviso(QString::fromUtf8(e.what()));
      }
    });
}

void MostrarColorLente(const TPaginaGrupoCompra& p, const TClientDataSet& ds, const QString& prefijo) {
  // Only the frames' page creates this edit; on the others, or with the dataset closed, there is
  // nothing to do.
  if (!p.txtColorLente || !ds.Active()) return;
  const TField* c = ds.FieldByName(prefijo + QStringLiteral("PRS_ID"));
  // A line with no category yet hides the lens colour. The stored value is not cleared, only the
  // controls change.
  const bool ver = !c->IsNull() && c->AsLargeInt() == kCategoriaSol;
  p.txtColorLente->setVisible(ver);
  p.lblColorLente->setVisible(ver);
}
