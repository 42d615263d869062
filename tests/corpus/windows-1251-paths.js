document.writeln('<option value="">— разделы —</option>');
document.writeln('<option value="index.php">Главная</option>');
document.writeln('<option selected value="docs\manual.pdf">Руководство (C:\Docs\manual.pdf)</option>');
document.writeln('<option value="news/">Новости \\ архив</option>');
document.writeln('<option value="price.php">Прайс: C:\Прайс\опт.xls</option>');
document.writeln('<option value="index2.php">It\'s \x41 \n</option>');
