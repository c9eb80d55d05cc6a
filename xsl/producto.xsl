<?xml version="1.0" encoding="UTF-8"?>
<!-- A frame's page: its picture, measures and web price. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="UTF-8"/>
  <xsl:template match="/Datos">
    <html>
      <head><title>Producto</title></head>
      <body>
        <p><a href="index.xml">Inicio</a></p>
        <xsl:for-each select="Producto/fila">
          <h1><xsl:value-of select="PRD_MODELO"/></h1>
          <img src="img/{Imagen}" width="320" alt=""/>
          <p><xsl:value-of select="PRD_NOMBRE"/></p>
          <p><xsl:value-of select="PRD_DESCRIPCION"/></p>
          <table>
            <tr><td>Puente</td><td><xsl:value-of select="PRD_MONT_PUENTE"/></td></tr>
            <tr><td>Frente</td><td><xsl:value-of select="PRD_MONT_FRENTE"/></td></tr>
            <tr><td>Varilla</td><td><xsl:value-of select="PRD_MONT_VARILLA"/></td></tr>
            <tr><td>Color</td><td><xsl:value-of select="PRD_MONT_COLOR"/></td></tr>
            <tr><td>Color de la lente</td><td><xsl:value-of select="PRD_MONT_COLOR_LENTE"/></td></tr>
            <tr><td>Material</td><td><xsl:value-of select="PMM_MATERIAL"/></td></tr>
            <tr><td>Tipo</td><td><xsl:value-of select="PMS_SEXO"/></td></tr>
          </table>
          <xsl:if test="PRD_PVP_WEB != PRD_PVP"><p><s><xsl:value-of select="PRD_PVP"/> €</s></p></xsl:if>
          <p><b><xsl:value-of select="PRD_PVP_WEB"/> €</b></p>
        </xsl:for-each>
      </body>
    </html>
  </xsl:template>
</xsl:stylesheet>
