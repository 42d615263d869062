document.writeln('<option value="index.html">Главная</option>');
document.writeln('<option value="новости/">Новости</option>');
document.writeln('<option selected value="контакты.html">Контакты</option>');
