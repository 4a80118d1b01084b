# Excel 97-2003 workbook writer and its compound-file container, read back with
# xlrd (and LibreOffice when installed); the chart picture saved as BMP.
limentor_test(test_formats_xls SOURCES XlsWriterTest.cpp XlsCompoundFileTest.cpp LIBS limentor_formats)
limentor_test(test_formats_chart_picture SOURCES ChartPictureTest.cpp LIBS Qt6::Charts Qt6::Widgets)
