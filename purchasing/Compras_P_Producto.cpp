#include "purchasing/Compras_P_Producto.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QToolButton>
#include <QVBoxLayout>

#include "dataset/Field.h"
#include "frame/data/Config_Row.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/Niveles.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/BuscarFitxa.h"

namespace {
QString S(const char* s) { return QString::fromLatin1(s); }
const QString kPrefijo = QStringLiteral("PLI_");
}  // namespace

qint64& ComprasLinea::ProveedorNuevo() {
  static qint64 proveedor = 0;
  return proveedor;
}

TfrmCompras_P_Producto::TfrmCompras_P_Producto(QWidget* owner, int grupo, const QString& titulo)
    : TfrmFichaDetalle(owner), Grupo(grupo) {
  setObjectName(S("frmCompras_P_Producto"));
  setWindowTitle(titulo);
  fuenteData_ = TFuenteDmData(dmData);
  Fuente = &fuenteData_;
  spGeneraID.StoredProcName = S("CO_PED_LINEAS_AutoInc");

  cdsMarcas = new TClientDataSet(this);
  cdsMarcas->setObjectName(S("cdsMarcas"));
  cdsCategorias = new TClientDataSet(this);
  cdsCategorias->setObjectName(S("cdsCategorias"));
  buscarMarca = new TWzBuscarFitxa(this);
  buscarMarca->setObjectName(S("buscarMarca"));
  buscarMarca->Titol = _("Buscar Marca");
  buscarMarca->Dades = cdsMarcas;

  auto edit = [this](QWidget* padre, const char* nombre, const char* campo) {
    auto* e = new TWzEditAvancat(padre);
    e->setObjectName(S(nombre));
    e->SetDataSource(dsDatos, kPrefijo + S(campo));
    return e;
  };
  auto* raiz = new QVBoxLayout(Cuerpo());
  auto* g = new QGridLayout();
  raiz->addLayout(g);
  g->addWidget(new QLabel(_("Marca"), Cuerpo()), 0, 0);
  txtIdMarca = edit(Cuerpo(), "txtIdMarca", "MAR_ID");
  g->addWidget(txtIdMarca, 0, 1);
  txtMarca = new QLineEdit(Cuerpo());
  txtMarca->setObjectName(S("txtMarca"));
  txtMarca->setReadOnly(true);
  g->addWidget(txtMarca, 0, 2, 1, 2);
  g->addWidget(new QLabel(_("Categoría"), Cuerpo()), 1, 0);
  cmbCategoria = new TWzLookupComboAvancat(Cuerpo());
  cmbCategoria->setObjectName(S("cmbCategoria"));
  cmbCategoria->SetDataSource(dsDatos, kPrefijo + S("PRS_ID"));
  g->addWidget(cmbCategoria, 1, 1, 1, 3);
  g->addWidget(new QLabel(_("Modelo"), Cuerpo()), 2, 0);
  txtModelo = edit(Cuerpo(), "txtModelo", "MODELO");
  g->addWidget(txtModelo, 2, 1, 1, 3);
  g->addWidget(new QLabel(_("Ref. Fabricante"), Cuerpo()), 3, 0);
  txtRefFabricante = edit(Cuerpo(), "txtRefFabricante", "REF_FABRICANTE");
  g->addWidget(txtRefFabricante, 3, 1, 1, 3);
  txtIdMarca->installEventFilter(this);
  txtMarca->installEventFilter(this);

  Pagina = CrearPaginaGrupoCompra(Cuerpo(), dsDatos, kPrefijo, grupo,
                                  dmData && dmData->Config().CFG_FORMATO_ESF_CIL_EJE() == 1);
  raiz->addWidget(Pagina.pagina);
  ConectarLados(Pagina, cdsDatos, kPrefijo);

  raiz->addWidget(new QLabel(_("Descripción"), Cuerpo()));
  memDescripcion = new TWzMemoAvancat(Cuerpo());
  memDescripcion->setObjectName(S("memDescripcion"));
  memDescripcion->SetDataSource(dsDatos, kPrefijo + S("DESCRIPCION"));
  memDescripcion->setMaximumHeight(60);
  raiz->addWidget(memDescripcion);

  frameCoste = new QGroupBox(_("Coste"), Cuerpo());
  frameCoste->setObjectName(S("frameCoste"));
  auto* c = new QGridLayout(frameCoste);
  int col = 0;
  auto precio = [&](const QString& t, const char* nombre, const char* campo, QLabel** etiqueta = nullptr) {
    auto* l = new QLabel(t, frameCoste);
    c->addWidget(l, 0, col);
    TWzEditAvancat* e = edit(frameCoste, nombre, campo);
    c->addWidget(e, 1, col++);
    if (etiqueta) *etiqueta = l;
    e->setProperty("etiqueta", QVariant::fromValue<QObject*>(l));
    return e;
  };
  txtPvc = precio(_("Precio Compra"), "txtPvc", "PVC", &lblPvc);
  txtPvp = precio(_("Precio Venta"), "txtPvp", "PVP");
  txtIva = precio(_("IVA"), "txtIva", "IVA");
  txtIva->setToolTip(_("IVA (%)"));
  txtMargen = precio(_("Margen"), "txtMargen", "MARGEN_COMERCIAL");
  txtMargen->setToolTip(_("Margen Comercial (%)"));
  txtDtoCompra = precio(_("Dto. Compra"), "txtDtoCompra", "DTO_COMPRA");
  txtDtoCompra->setToolTip(_("Descuento compra"));
  txtRecEq = precio(_("Rec. Eq."), "txtRecEq", "REC_EQ");
  txtRecEq->setToolTip(_("Recargo Equivalencia (%)"));
  txtDto1 = precio(_("Dtos."), "txtDto1", "DTO1", &lblDtos);
  txtDto2 = precio(QString(), "txtDto2", "DTO2");
  txtDto3 = precio(QString(), "txtDto3", "DTO3");
  txtUnidades = precio(_("Cantidad"), "txtUnidades", "UNIDADES");
  // Amounts and rates read with their two decimals, typed the same way.
  const TWzEditAvancat::TFormato dosDecimales = [](const TField& f) {
    QLocale l;
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    return l.toString(f.AsFloat(), 'f', 2);
  };
  for (TWzEditAvancat* e : {txtPvc, txtPvp, txtIva, txtDtoCompra, txtRecEq, txtDto1, txtDto2, txtDto3})
    e->SetFormato(dosDecimales, dosDecimales);
  raiz->addWidget(frameCoste);

  auto* botones = new QHBoxLayout();
  btnGuardar_y_Seguir = new QPushButton(_("Guardar"), Cuerpo());
  btnGuardar_y_Seguir->setObjectName(S("btnGuardar_y_Seguir"));
  btnGuardar_y_Seguir->setToolTip(_("Guardar y entrar nuevo Producto"));
  btnDuplicar = new QPushButton(_("Duplicar"), Cuerpo());
  btnDuplicar->setObjectName(S("btnDuplicar"));
  btnDuplicar->setToolTip(_("Guardar y duplicar este producto en uno nuevo"));
  botones->addStretch(1);
  botones->addWidget(btnGuardar_y_Seguir);
  botones->addWidget(btnDuplicar);
  raiz->addLayout(botones);
  raiz->addStretch(1);
  connect(btnGuardar_y_Seguir, &QPushButton::clicked, this, [this] { btnGuardar_y_SeguirClick(); });
  connect(btnDuplicar, &QPushButton::clicked, this, [this] { btnDuplicarClick(); });
  btnBorrar->hide();
}

TField* TfrmCompras_P_Producto::Campo(const char* sufijo) const { return cdsDatos->FieldByName(kPrefijo + S(sufijo)); }

TfrmCompras_P_Producto* TfrmCompras_P_Producto::Abrir(QWidget* owner, int grupo, TClientDataSet* maestro,
                                                      TClientDataSet* lineas, bool nueva, qint64 proveedor) {
  auto crear = [&]<class T>(T*) -> TfrmCompras_P_Producto* {
    return nueva ? static_cast<TfrmCompras_P_Producto*>(CreateNueva<T>(owner, maestro, lineas, proveedor))
                 : CreateEditar<T>(owner, maestro, lineas);
  };
  switch (grupo) {
    case GrupoProducto::Monturas: return crear(static_cast<TfrmCompras_P_Monturas*>(nullptr));
    case GrupoProducto::Lentes: return crear(static_cast<TfrmCompras_P_Lentes*>(nullptr));
    case GrupoProducto::Lentillas: return crear(static_cast<TfrmCompras_P_Lentillas*>(nullptr));
    case GrupoProducto::Audifonos: return crear(static_cast<TfrmCompras_P_Audifonos*>(nullptr));
    case GrupoProducto::Otros: return crear(static_cast<TfrmCompras_P_Otros*>(nullptr));
    default: return nullptr;
  }
}

TfrmCompras_P_Producto* TfrmCompras_P_Producto::NuevaLinea(QWidget* pedido, int grupo, TClientDataSet* maestro,
                                                           TClientDataSet* lineas, qint64 proveedor) {
  return Abrir(pedido, grupo, maestro, lineas, true, proveedor);
}

TfrmCompras_P_Producto* TfrmCompras_P_Producto::EditarLinea(QWidget* pedido, TClientDataSet* lineas, TClientDataSet* maestro) {
  if (!lineas || !lineas->Active() || lineas->IsEmpty()) return nullptr;
  if (lineas->Editing()) lineas->Post();
  const QVariant id = lineas->FieldByName(S("PLI_ID"))->Value();
  const int grupo = lineas->FieldByName(S("PLI_PRG_ID"))->AsInteger();
  TfrmCompras_P_Producto* e = Abrir(pedido, grupo, maestro, lineas, false, 0);
  if (!e) return nullptr;
  e->cdsDatos->Locate(S("PLI_ID"), id);
  e->Proveedor = e->Campo("PRV_ID")->IsNull() ? 0 : e->Campo("PRV_ID")->AsLargeInt();
  e->RefrescarRelacionats();
  return e;
}

void TfrmCompras_P_Producto::FormCreate() {
  TfrmFichaDetalle::FormCreate();
  // The order's lines carry the sale's key beside their own: the line's key is PLI_ID.
  if (TField* venta = cdsDatos->FindField(S("VTA_ID"))) venta->SetIsKey(false);
  CampoClave = kPrefijo + S("ID");
  Campo("ID")->SetIsKey(true);
  Proveedor = ComprasLinea::ProveedorNuevo();
  // Opened without a supplier: the order's.
  if (Proveedor == 0 && DatosMaestro)
    if (TField* prv = DatosMaestro->FindField(S("PED_PRV_ID")); prv && !prv->IsNull()) Proveedor = prv->AsLargeInt();
  const int margen = dmData ? dmData->Config().CFG_MARGEN_POR_DEFECTO() : 0;
  reglas_ = std::make_unique<TReglasLineaCompra>(kPrefijo, *Fuente, margen);

  auto clonar = [](TClientDataSet* ds, const char* lookup) {
    TClientDataSet* origen = dmData ? dmData->Lookup(S(lookup)) : nullptr;
    if (origen && origen->Active() && !ds->Active()) ds->CloneCursor(origen, true);
  };
  clonar(cdsMarcas, "cdsMarcas");
  clonar(cdsCategorias, "cdsProductosSubgrupos");
  FiltrarListas();
  if (cdsCategorias->Active()) cmbCategoria->SetLista(cdsCategorias, S("ID"), S("PRS_SUBGRUPO"));

  // The name is the editor's to compose, whatever the order's grid allows.
  for (const char* c : {"NOMBRE", "NOMBRE_GENERICO"}) Campo(c)->SetReadOnly(false);
  // One handler per column: a change after "Duplicar" is noted, then the column's own rule.
  for (int i = 0; i < cdsDatos->FieldCount(); ++i) {
    TField* f = cdsDatos->Fields(i);
    if (f->IsCalculated()) continue;
    f->OnChange = [this](TField& campo) { CampoCambiado(campo); };
  }

  const bool costes = NivelConfig("CFG_PRECIOS_COSTE_NIV_ID_ACCES");
  for (TWzEditAvancat* e : {txtPvc, txtDtoCompra, txtIva, txtRecEq, txtMargen, txtDto1, txtDto2, txtDto3}) {
    e->setVisible(costes);
    if (auto* l = qobject_cast<QLabel*>(e->property("etiqueta").value<QObject*>())) l->setVisible(costes);
  }
}

void TfrmCompras_P_Producto::CampoCambiado(TField& f) {
  if (!reglas_ || !cdsDatos->Editing()) return;
  if (Duplicando && !copiando_) CambiosDuplicado = true;
  if (copiando_) return;
  const QString n = f.FieldName().toUpper().mid(kPrefijo.size());
  try {
    if (n == QLatin1String("PRG_ID")) {
      reglas_->CambioGrupo(*cdsDatos);
    } else if (n == QLatin1String("PRS_ID")) {
      reglas_->CambioCategoria(*cdsDatos);
      MostrarColorLente(Pagina, *cdsDatos, kPrefijo);
    } else if (n == QLatin1String("MAR_ID")) {
      reglas_->CambioMarca(*cdsDatos, {});
      RefrescarRelacionats();
    } else if (n == QLatin1String("PVC") || n == QLatin1String("PVP") || n == QLatin1String("IVA") ||
               n == QLatin1String("MARGEN_COMERCIAL")) {
      reglas_->CalcularImportes(*cdsDatos);
    }
  } catch (const std::exception& e) {
    MostrarAviso(QString::fromUtf8(e.what()));
  }
}

void TfrmCompras_P_Producto::FiltrarListas() {
  const qint64 proveedor = Proveedor;
  const int grupo = Grupo;
  if (cdsMarcas->Active()) {
    // Typed values, never text joined into a filter.
    cdsMarcas->OnFilterRecord = [proveedor, grupo](TClientDataSet& ds) {
      TField* o = ds.FindField(S("MAR_OCULTO"));
      return (!o || o->AsInteger() == 0) && ds.FieldByName(S("MAR_PRG_ID"))->AsInteger() == grupo &&
             ds.FieldByName(S("MAR_PRV_ID"))->AsLargeInt() == proveedor;
    };
    cdsMarcas->SetFiltered(false);
    cdsMarcas->SetFiltered(true);
  }
  if (cdsCategorias->Active()) {
    cdsCategorias->OnFilterRecord = [grupo](TClientDataSet& ds) {
      TField* o = ds.FindField(S("PRS_OCULTO"));
      return (!o || o->AsInteger() == 0) && ds.FieldByName(S("PRS_PRG_ID"))->AsInteger() == grupo;
    };
    cdsCategorias->SetFiltered(false);
    cdsCategorias->SetFiltered(true);
  }
}

void TfrmCompras_P_Producto::cdsDatosAfterInsert() {
  Duplicando = false;
  // The order's own start of a line: key, shop, order.
  if (DatosMaestro) Campo("PED_ID")->SetValue(DatosMaestro->FieldByName(S("PED_ID"))->Value());
  Campo("EMP_ID")->SetValue(IdOptica);
  TfrmFichaDetalle::cdsDatosAfterInsert();
  if (Campo("ID")->IsNull()) Campo("ID")->SetValue(spGeneraID.Ejecutar(DatosDetalle->ConnectionName()) * MaxUbicaciones + IdUbicacion);
  if (reglas_) reglas_->IniciarLinea(*cdsDatos, Grupo, Proveedor);
  RefrescarRelacionats();
}

void TfrmCompras_P_Producto::cdsDatosAfterPost() {
  TfrmFichaDetalle::cdsDatosAfterPost();
  Duplicando = false;
  CambiosDuplicado = false;
}

void TfrmCompras_P_Producto::RefrescarRelacionats() {
  TfrmFichaDetalle::RefrescarRelacionats();
  if (!cdsDatos->Active() || !Fuente) return;
  FiltrarListas();
  const std::optional<QVariant> marca = Fuente->Buscar(S("cdsMarcas"), Campo("MAR_ID")->Value(), S("MAR_MARCA"));
  txtMarca->setText(marca ? marca->toString() : QString());
  MostrarLados(Pagina, *cdsDatos, kPrefijo);
  MostrarColorLente(Pagina, *cdsDatos, kPrefijo);
}

bool TfrmCompras_P_Producto::Validar() {
  if (!TfrmFichaDetalle::Validar()) return false;
  if (!cdsDatos->Editing()) return true;
  if (Campo("MODELO")->AsString().trimmed().isEmpty()) {
    MostrarAviso(_("Debe introducir el Modelo"));
    if (txtModelo->isVisible()) txtModelo->setFocus();
    return false;
  }
  if (Duplicando && !CambiosDuplicado &&
      !Confirmar(_("Ha duplicado un Producto sin realizar ningún cambio") + SaltosLinea(1) +
                 _("¿ Desea guardar este duplicado del Producto anterior ?")))
    return false;
  reglas_->Renombrar(*cdsDatos, Grupo);
  return true;
}

void TfrmCompras_P_Producto::btnNouClick() {
  const QVariant marca = cdsDatos->Active() && !cdsDatos->IsEmpty() ? Campo("MAR_ID")->Value() : QVariant();
  TfrmFichaDetalle::btnNouClick();
  if (cdsDatos->State() != TDataSetState::dsInsert || marca.isNull() || marca.toLongLong() == 0) return;
  try {
    Campo("MAR_ID")->SetValue(marca);
  } catch (const std::exception& e) {
    MostrarExcepcion(e);
  }
}

void TfrmCompras_P_Producto::btnGuardar_y_SeguirClick() {
  if (!Guardar(false)) return;
  btnNouClick();
  if (cdsDatos->State() == TDataSetState::dsInsert) txtModelo->setFocus();
}

void TfrmCompras_P_Producto::btnDuplicarClick() {
  if (!Guardar(false) || !cdsDatos->Active() || cdsDatos->IsEmpty()) return;
  const QVariantMap copia = reglas_->LeerDuplicado(*cdsDatos);
  try {
    cdsDatos->Append();
    {
      QScopedValueRollback<bool> guarda(copiando_, true);
      // The line's own key, order and shop came with the insert.
      QVariantMap valores = copia;
      for (const char* c : {"PLI_PED_ID", "PLI_EMP_ID"}) valores.remove(S(c));
      TReglasLineaCompra::EscribirDuplicado(*cdsDatos, valores);
    }
  } catch (const std::exception& e) {
    if (cdsDatos->State() == TDataSetState::dsInsert) cdsDatos->Cancel();
    MostrarExcepcion(e);
    return;
  }
  RefrescarRelacionats();
  Duplicando = true;
  CambiosDuplicado = false;
  txtModelo->setFocus();
}

bool TfrmCompras_P_Producto::eventFilter(QObject* o, QEvent* e) {
  if ((o == txtIdMarca || o == txtMarca) && txtIdMarca->isEnabled()) {
    if (e->type() == QEvent::MouseButtonDblClick) {
      BuscarMarca();
      return true;
    }
    if (o == txtIdMarca && e->type() == QEvent::KeyPress) {
      const int k = static_cast<QKeyEvent*>(e)->key();
      if (k == Qt::Key_Return || k == Qt::Key_Enter) {
        // A code typed goes in first; the search opens only when it names no brand.
        if (txtIdMarca->Enlace()->Pendiente()) {
          try {
            txtIdMarca->Enlace()->Escribir();
          } catch (const std::exception& ex) {
            MostrarAviso(QString::fromUtf8(ex.what()));
            return true;
          }
        }
        if (txtMarca->text().isEmpty()) {
          BuscarMarca();
          return true;
        }
      }
    }
  }
  return TfrmFichaDetalle::eventFilter(o, e);
}

void TfrmCompras_P_Producto::BuscarMarca() {
  try {
    FiltrarListas();
    QVariant elegido;
    buscarMarca->BuscarModal(elegido);
    if (elegido.isNull()) return;
    if (!cdsDatos->Editing()) cdsDatos->Edit();
    Campo("MAR_ID")->SetValue(elegido);
    raise();
    activateWindow();
    cmbCategoria->setFocus();
  } catch (const std::exception& ex) {
    MostrarExcepcion(ex);
  }
}

// --- the groups ------------------------------------------------------------------------------------

TfrmCompras_P_Monturas::TfrmCompras_P_Monturas(QWidget* owner)
    : TfrmCompras_P_Producto(owner, GrupoProducto::Monturas, _("Pedidos - Monturas")) {}
TfrmCompras_P_Lentes::TfrmCompras_P_Lentes(QWidget* owner)
    : TfrmCompras_P_Producto(owner, GrupoProducto::Lentes, _("Pedidos - Lentes Oftálmicas")) {}
TfrmCompras_P_Lentillas::TfrmCompras_P_Lentillas(QWidget* owner)
    : TfrmCompras_P_Producto(owner, GrupoProducto::Lentillas, _("Pedidos - Lentes de Contacto")) {}
TfrmCompras_P_Audifonos::TfrmCompras_P_Audifonos(QWidget* owner)
    : TfrmCompras_P_Producto(owner, GrupoProducto::Audifonos, _("Pedidos - Audífonos")) {}
TfrmCompras_P_Otros::TfrmCompras_P_Otros(QWidget* owner)
    : TfrmCompras_P_Producto(owner, GrupoProducto::Otros, _("Pedidos - Otros Productos")) {}
