document.writeln('<option value="index.htm">Главная</option>');
document.writeln('<option selected value="news/a.htm#top">    Новости</option>');
document.writeln('<option value="it\'s.htm">Say &quot;hi&QUOT; \\ <b></option>');
