#pragma once
// One started session on a copy of the template database with what a sale needs: a shop, a
// till, a customer (and a second one), an employee, the categories of the tests' products, an
// invoice series and helpers to store products and sales. Shared by the tests of sales/core.
#include <gtest/gtest.h>

#include <QDate>
#include <QSqlQuery>
#include <vector>

#include "dataset/Money.h"
#include "frame/data/Globales.h"
#include "sales/core/Constantes.h"
#include "sales/core/Ventas_Calculos.h"
#include "tests/support/Respondedor.h"
#include "tests/support/SesionPrueba.h"

class TVentaPrueba : public ::testing::Test {
 protected:
  static constexpr qint64 kCliente = 501;
  static constexpr qint64 kOtroCliente = 502;
  static constexpr qint64 kEmpleado = 9001;
  static constexpr qint64 kSerie = 11;
  static constexpr qint64 kCategoriaOtros = 50;

  void SetUp() override {
    ASSERT_TRUE(s.bd.Valida()) << s.bd.Error().toStdString();
    optica = s.bd.Valor("SELECT MIN(ID) FROM AX_EMPRESAS").toLongLong();
    s.bd.Ejecutar("INSERT INTO CX_CUENTAS (CUE_ID, CUE_EMP_ID, CUE_CAJA, CUE_ALIAS) VALUES (11, ?, 1, 'Caja')", {optica});
    s.bd.Ejecutar("INSERT INTO CL_CLIENTES (ID, ID_EMPRESA, CLI_NOMBRE, CLI_APELLIDOS) VALUES (?, ?, 'Marta', 'Soler')",
                  {kCliente, optica});
    s.bd.Ejecutar("INSERT INTO CL_CLIENTES (ID, ID_EMPRESA, CLI_NOMBRE, CLI_APELLIDOS) VALUES (?, ?, 'Joan', 'Puig')",
                  {kOtroCliente, optica});
    s.bd.Ejecutar("INSERT INTO AX_EMPLEADOS (ID, ID_EMPRESA, EPL_NOMBRE, EPL_APELLIDOS, EPL_OCULTO) VALUES (?, ?, 'Pau', 'Prueba', 0)",
                  {kEmpleado, optica});
    for (const auto& [id, grupo, nombre] :
         {std::tuple{Ventas::kSubgrupoValeVenta, Ventas::kGrupoVales, "Vale de Venta"},
          std::tuple{Ventas::kSubgrupoValePorcentaje, Ventas::kGrupoVales, "Vale de Cliente"},
          std::tuple{int(kCategoriaOtros), Ventas::kGrupoOtros, "Estuches"}})
      s.bd.Ejecutar("INSERT INTO PR_SUBGRUPOS (ID, PRS_PRG_ID, PRS_SUBGRUPO, PRS_IVA) VALUES (?, ?, ?, 21)", {id, grupo, nombre});
    s.bd.Ejecutar("INSERT INTO VT_FAC_SERIES_TIPOS (FST_ID, FST_FORMATO_FECHA, FST_ANUAL, FST_MENSUAL) VALUES (1, '', 0, 0)");
    s.bd.Ejecutar("INSERT INTO VT_FAC_SERIES (FSE_ID, FSE_RUB_ID, FSE_FST_ID, FSE_NUMERACION, FSE_SERIE, FSE_SERIE_DIGITOS, "
                  "FSE_DESCRIPCION) VALUES (?, (SELECT CFG_RUB_ID FROM AX_CONFIG), 1, 'F-', '', 3, 'Facturas')",
                  {kSerie});
    s.bd.Ejecutar("UPDATE AX_CONFIG SET CFG_FSE_ID_FACTURACION = ?", {kSerie});
    AntesDeIniciar();
    ASSERT_TRUE(s.Iniciar());
    IdEmpleado = kEmpleado;
    NivelSeguridad = 5;
  }
  void TearDown() override { IdEmpleado = 0; }
  // What the data module must find at its start (its cached lists).
  virtual void AntesDeIniciar() {}

  QVariant Valor(const QString& sql, const QVariantList& v = {}) { return s.bd.Valor(sql, v); }
  static Money M(const char* t) { return Money::FromString(QString::fromLatin1(t)); }
  static QString T(Money m) { return m.ToString(2); }

  void Producto(qint64 id, int grupo, int categoria, const char* nombre, const char* pvp, const char* iva = "21") {
    s.bd.Ejecutar("INSERT INTO PR_PRODUCTOS (ID, ID_EMPRESA, PRD_PRG_ID, PRD_PRS_ID, PRD_NOMBRE, PRD_MODELO, PRD_PVP, PRD_IVA) "
                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                  {id, optica, grupo, categoria, QString::fromUtf8(nombre), QStringLiteral("M-%1").arg(id), QString(pvp),
                   QString(iva)});
  }

  // A sale line to store: units, price, line discount, VAT.
  struct TLinea {
    int unidades;
    const char *pvp, *dto, *iva;
  };
  // A stored sale of the customer with those lines (ID_LINEA = id × 10 + n), each line's
  // figures by the line formula and the header's as the sale works them out. Keys the
  // generators give (n × 100 + the site) are left to the windows.
  Ventas::TDesgloseVenta VentaGuardada(qint64 id, const std::vector<TLinea>& lineas, const char* dto) {
    std::vector<Ventas::TLineaVenta> v;
    int n = 0;
    for (const TLinea& l : lineas) {
      const Ventas::TImportesLinea i = Ventas::CalcularLinea(l.unidades, M(l.pvp), M(l.dto), M(l.iva));
      v.push_back({l.unidades, M(l.pvp), M(l.dto), M(l.iva), i.total, i.base, id * 10 + ++n});
    }
    const Ventas::TDesgloseVenta d = Ventas::DesglosarVenta(v, M(dto));
    s.bd.Ejecutar("INSERT INTO VT_VENTAS (ID, ID_EMPRESA, VTA_VTP_ID, VTA_VENTA, VTA_PRESUPUESTO, VTA_ANULADA, VTA_FECHA, "
                  "VTA_CLI_ID, VTA_EPL_ID, VTA_DTO, VTA_IMPORTE_TOTAL, VTA_IMPORTE_BASE, VTA_IMPORTE_IVA, VTA_DTO_IMPORTE) "
                  "VALUES (?, ?, ?, 1, 0, 0, CURRENT_DATE, ?, ?, ?, ?, ?, ?, ?)",
                  {id, optica, Ventas::kTipoOtros, kCliente, kEmpleado, QString(dto), T(d.total), T(d.base), T(d.iva),
                   T(d.dtoImporte)});
    for (const Ventas::TLineaVenta& l : v)
      s.bd.Ejecutar("INSERT INTO VT_PRODUCTOS (ID_LINEA, ID_EMPRESA, VPR_VTA_ID, VPR_NOMBRE, VPR_UNIDADES, VPR_PVP, VPR_DTO, "
                    "VPR_IVA, VPR_IMPORTE_TOTAL, VPR_IMPORTE_BASE, VPR_VENTA) VALUES (?, ?, ?, 'Línea', ?, ?, ?, ?, ?, ?, 1)",
                    {l.id, optica, id, qint64(l.unidades), l.pvp.ToString(4), l.dto.ToString(4), T(l.iva), T(l.total),
                     T(l.base)});
    return d;
  }

  TSesionPrueba s;
  TRespondedorPrueba r;
  qint64 optica = 0;
};
