// Меню навигации сайта, обновлено 1 марта 2024 г.
function writeMenu() {
document.writeln('<option value="index.html">Главная</option>');
document.writeln('<option selected value="новости/">Новости</option>');
document.writeln('<option value="https://forum.example.ru/">Форум</option>');
}

writeMenu();
