<?xml version="1.0" encoding="UTF-8"?>
<!-- A brand's page: its frames in the catalogue, each linking to its own page. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="UTF-8"/>
  <xsl:template match="/Datos">
    <html>
      <head><title>Marca</title></head>
      <body>
        <p><a href="index.xml">Inicio</a></p>
        <table>
          <xsl:for-each select="Marca/fila">
            <tr>
              <td><a href="PRD_{PRD_ID}.xml"><img src="img/{Imagen}" width="120" alt=""/></a></td>
              <td>
                <a href="PRD_{PRD_ID}.xml"><xsl:value-of select="PRD_MODELO"/></a><br/>
                <xsl:value-of select="PRD_NOMBRE"/><br/>
                <b><xsl:value-of select="PRD_PVP_WEB"/> €</b>
              </td>
            </tr>
          </xsl:for-each>
        </table>
      </body>
    </html>
  </xsl:template>
</xsl:stylesheet>
