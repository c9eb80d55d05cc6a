#pragma once
// The web catalogue's generation, without windows: the frames in stock at the installation's
// shop as static XML pages (index, one per brand, one per product) with their photos, written
// through TXML_Exportar. The stylesheets and the generic picture shipped beside the program are
// copied in, so the folder stands on its own.
#include <QDate>
#include <QSqlDatabase>
#include <QString>

class TCatalogoWeb {
 public:
  // `carpetaWeb`: the folder the pages go to; `carpetaPrograma`: where "xsl/" and
  // "generic_Montura.jpg" are shipped.
  TCatalogoWeb(QSqlDatabase bd, QString carpetaWeb, QString carpetaPrograma);

  // Writes the catalogue for today's prices; `optica` is the shop whose record the index shows.
  // Files of products and brands that left the catalogue are removed. The pages are first
  // written into a folder of their own, so a failure leaves the previous catalogue whole.
  // Throws EMensajeUsuario (naming the folder or the server's words) on failure.
  void Generar(qint64 optica, const QDate& hoy);

  // Where the catalogue of a program lives: the writable data folder, since the program's
  // folder may be read-only.
  static QString CarpetaPorDefecto();

 private:
  QSqlDatabase bd_;
  QString carpeta_;
  QString programa_;
};
