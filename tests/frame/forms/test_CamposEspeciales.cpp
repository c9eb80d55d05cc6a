// The key, soft-delete and shop columns of a dataset, by field list and by the window that asks.
#include <gtest/gtest.h>

#include "dataset/ClientDataSet.h"
#include "frame/forms/CamposEspeciales.h"

namespace {

struct TCaso {
  const char* campos;     // "NAME" or "*NAME" for a field flagged as key
  TVarianteCampos variante;
  const char* clave, *oculto, *optica;
  const char* marcadas;   // fields flagged as key afterwards
};

QString Marcadas(TClientDataSet& ds) {
  QStringList out;
  for (int i = 0; i < ds.FieldCount(); ++i)
    if (ds.Fields(i)->IsKey()) out << ds.Fields(i)->FieldName();
  return out.join(';');
}

TEST(CamposEspeciales, TableOfFieldListsAndVariants) {
  using V = TVarianteCampos;
  const TCaso casos[] = {
      {"ID;FIC_NOMBRE;FIC_OCULTO;ID_EMPRESA", V::Ficha, "ID", "FIC_OCULTO", "ID_EMPRESA", "ID"},
      {"ID;FIC_NOMBRE;FIC_OCULTO;ID_EMPRESA", V::Gestion, "ID", "FIC_OCULTO", "ID_EMPRESA", ""},
      {"ID;FIC_NOMBRE;FIC_OCULTO;ID_EMPRESA", V::Detalle, "ID", "FIC_OCULTO", "ID_EMPRESA", "ID"},
      // Two key-like names: the card keeps the first, the list and the editor the last.
      {"LIN_ID;LIN_CANTIDAD;ART_ID", V::Ficha, "LIN_ID", "", "", "LIN_ID"},
      {"LIN_ID;LIN_CANTIDAD;ART_ID", V::Gestion, "ART_ID", "", "", ""},
      {"LIN_ID;LIN_CANTIDAD;ART_ID", V::Detalle, "ART_ID", "", "", "LIN_ID;ART_ID"},
      // A field flagged as key wins in the card, wherever it stands.
      {"NOT_ID;*NOT_CLAVE", V::Ficha, "NOT_CLAVE", "", "", "NOT_ID;NOT_CLAVE"},
      {"*NOT_CLAVE;NOT_TEXTO", V::Detalle, "NOT_CLAVE", "", "", "NOT_CLAVE"},
      {"*NOT_CLAVE;NOT_TEXTO", V::Gestion, "", "", "", "NOT_CLAVE"},
      // "EMP_ID" is no key for the list; the ten-character shop and soft-delete names.
      {"CLI_ID;EMP_ID;CLI_EMP_ID;CLI_OCULTO", V::Gestion, "CLI_ID", "CLI_OCULTO", "CLI_EMP_ID", ""},
      {"CLI_ID;EMP_ID", V::Detalle, "EMP_ID", "", "", "CLI_ID;EMP_ID"},
      // Lengths must match exactly.
      {"XID;CLIE_ID;CLI_OCULTOS;CLI_EMP_IDX", V::Ficha, "", "", "", ""},
      {"ALE_EMP_ID;ALE_OCULTO", V::Detalle, "", "ALE_OCULTO", "ALE_EMP_ID", ""},
  };
  for (const TCaso& c : casos) {
    SCOPED_TRACE(std::string(c.campos) + " / " + std::to_string(int(c.variante)));
    TClientDataSet ds;
    QStringList claves;
    for (QString n : QString::fromLatin1(c.campos).split(';')) {
      if (n.startsWith('*')) claves << (n = n.mid(1));
      ds.AddField(n, TFieldType::ftInteger);
    }
    ds.CreateDataSet();
    for (const QString& k : claves) ds.FieldByName(k)->SetIsKey(true);
    const TCamposEspeciales r = BuscarCamposEspeciales(ds, c.variante);
    EXPECT_EQ(r.Clave, QString::fromLatin1(c.clave));
    EXPECT_EQ(r.Oculto, QString::fromLatin1(c.oculto));
    EXPECT_EQ(r.Optica, QString::fromLatin1(c.optica));
    EXPECT_EQ(Marcadas(ds), QString::fromLatin1(c.marcadas));
  }
}

}  // namespace
