#pragma once

class SendResultPage;
class TkstlMainForm;

// Binds the page "送信結果" to the main window: its connection, the notice strip, the recall
// buttons, the settings window, the keyboard, the exports' dialogs, and the shell's hooks that
// reset the search and show the records to correct.
void BindSendResultPage(TkstlMainForm &form, SendResultPage &page);
