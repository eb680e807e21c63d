/* Pellmark: dark blue skin. Variables and the four colours come from skin.xml. */
QWidget {
    background-color: $window;
    color: #Text;
    font-size: 9pt;
}
QDialog, QMainWindow {
    background-color: $window;
}
QFrame#ContralPanel, QFrame#MonitorWnd {
    background-color: $panel;
}
QWidget#DlgTitleBar, QWidget#MainTitleBar {
    background-color: #Title;
}
QLabel {
    background: transparent;
}
QLineEdit, QComboBox, QSpinBox, QDateTimeEdit, QTextEdit, QPlainTextEdit {
    background-color: $edit;
    color: #Text;
    border: 1px solid $border;
    border-radius: 2px;
    padding: 2px 4px;
    selection-background-color: $accent;
}
QLineEdit:focus, QComboBox:focus {
    border-color: $accent;
}
QComboBox QAbstractItemView {
    background-color: $edit;
    color: #Text;
    selection-background-color: $accent;
}
QPushButton, QToolButton {
    background-color: #CtrlBack;
    color: #Text;
    border: 1px solid $border;
    border-radius: 3px;
    padding: 3px 10px;
}
QPushButton:hover, QToolButton:hover {
    background-color: $hover;
}
QPushButton:pressed, QToolButton:pressed, QToolButton:checked {
    background-color: $accent;
}
QPushButton:disabled, QToolButton:disabled {
    color: $muted;
}
QTreeView, QListView, QTableView {
    background-color: $edit;
    alternate-background-color: $panel;
    color: #Text;
    border: 1px solid $border;
    selection-background-color: $accent;
}
QHeaderView::section {
    background-color: #CtrlBack;
    color: #Text;
    border: 0px;
    border-right: 1px solid $border;
    padding: 3px;
}
QTabBar::tab {
    background-color: #CtrlBack;
    color: #Text;
    padding: 5px 14px;
    border: 1px solid $border;
    border-bottom: 0px;
}
QTabBar::tab:selected {
    background-color: $accent;
}
QTabBar::close-button {
    image: $close;
}
QTabBar::close-button:hover {
    image: url(@skinpath/icon/closebutton.png);
}
QCheckBox, QRadioButton {
    background: transparent;
    color: #Text;
}
QCheckBox::indicator, QRadioButton::indicator {
    width: 12px;
    height: 12px;
    border: 1px solid $muted;
    background-color: $edit;
}
QCheckBox::indicator {
    border-radius: 2px;
}
QRadioButton::indicator {
    border-radius: 7px;
}
QCheckBox::indicator:hover, QRadioButton::indicator:hover {
    border-color: $hover;
}
QCheckBox::indicator:checked {
    background-color: $accent;
    border-color: $accent;
    image: url(@skinpath/icon/checkmark.png);
}
QCheckBox::indicator:checked:hover {
    background-color: $hover;
    border-color: $hover;
}
QRadioButton::indicator:checked {
    border-color: $accent;
    background-color: qradialgradient(cx: 0.5, cy: 0.5, radius: 0.5, fx: 0.5, fy: 0.5,
                                      stop: 0 #Text, stop: 0.45 #Text, stop: 0.55 $accent, stop: 1 $accent);
}
QCheckBox::indicator:disabled, QRadioButton::indicator:disabled {
    border-color: $border;
    background-color: $window;
}
QCheckBox::indicator:checked:disabled {
    background-color: $border;
    image: url(@skinpath/icon/checkmark.png);
}
QRadioButton::indicator:checked:disabled {
    background-color: qradialgradient(cx: 0.5, cy: 0.5, radius: 0.5, fx: 0.5, fy: 0.5,
                                      stop: 0 $muted, stop: 0.45 $muted, stop: 0.55 $window, stop: 1 $window);
}
QCheckBox:disabled, QRadioButton:disabled {
    color: $muted;
}
QScrollBar:vertical {
    background: $edit;
    width: 10px;
}
QScrollBar::handle:vertical {
    background: $border;
    min-height: 20px;
    border-radius: 4px;
}
QScrollBar:horizontal {
    background: $edit;
    height: 10px;
}
QScrollBar::handle:horizontal {
    background: $border;
    min-width: 20px;
    border-radius: 4px;
}
QToolTip {
    background-color: $panel;
    color: #Text;
    border: 1px solid $border;
}
QMenu {
    background-color: $panel;
    color: #Text;
    border: 1px solid $border;
}
QMenu::item:selected {
    background-color: $accent;
}
