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
/* Playback: a control the bar does not offer lies flat; the search page's three buttons share one
   row; the result rows' check boxes show on the dark rows too. */
CPlayBackBar QToolButton:disabled {
    background-color: $window;
    border-color: #CtrlBack;
}
QFrame#PlaybackOption QToolButton {
    padding: 3px 2px;
    font-size: 8pt;
}
QCheckBox#MultyCheck::indicator {
    width: 9px;
    height: 9px;
}
CSearchResultPanel QTableView::indicator {
    width: 14px;
    height: 14px;
    background-color: $edit;
    border: 1px solid $indicator;
    border-radius: 2px;
}
CSearchResultPanel QTableView::indicator:checked {
    background-color: $accent;
    border-color: $accent;
    image: url(@skinpath/icon/checkmark.png);
}
QTreeView, QListView, QTableView {
    background-color: $edit;
    alternate-background-color: $panel;
    color: #Text;
    border: 1px solid $border;
    selection-background-color: $accent;
}
/* Picture thumbnails: the chosen one keeps its name readable. */
CListWidgetUse QListWidget::item:selected {
    background-color: #CtrlBack;
    color: #Text;
    border: 1px solid $accent;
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
QTabBar#leftTab::tab {
    padding-left: 0px;
    padding-right: 0px;
    border-left: 0px;
    border-right: 0px;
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
    spacing: 6px;
}
QCheckBox:disabled, QRadioButton:disabled {
    color: $muted;
}
QCheckBox::indicator, QRadioButton::indicator, QTreeView::indicator, QListView::indicator {
    width: 14px;
    height: 14px;
    background-color: $edit;
    border: 1px solid $indicator;
}
QCheckBox::indicator, QTreeView::indicator, QListView::indicator {
    border-radius: 2px;
}
QRadioButton::indicator {
    border-radius: 8px;
}
QCheckBox::indicator:hover, QRadioButton::indicator:hover,
QTreeView::indicator:hover, QListView::indicator:hover {
    border-color: $hover;
}
QCheckBox::indicator:checked, QTreeView::indicator:checked, QListView::indicator:checked {
    background-color: $accent;
    border-color: $accent;
    image: url(@skinpath/icon/checkmark.png);
}
QCheckBox::indicator:indeterminate, QTreeView::indicator:indeterminate {
    background-color: $border;
}
QRadioButton::indicator:checked {
    background-color: $accent;
    border-color: $accent;
    image: url(@skinpath/icon/radiodot.png);
}
QCheckBox::indicator:checked:hover, QRadioButton::indicator:checked:hover {
    background-color: $hover;
    border-color: $hover;
}
QCheckBox::indicator:disabled, QRadioButton::indicator:disabled,
QTreeView::indicator:disabled, QListView::indicator:disabled {
    background-color: $window;
    border-color: $border;
}
QCheckBox::indicator:checked:disabled, QTreeView::indicator:checked:disabled {
    background-color: $window;
    image: url(@skinpath/icon/checkmark-disabled.png);
}
QRadioButton::indicator:checked:disabled {
    background-color: $window;
    image: url(@skinpath/icon/radiodot-disabled.png);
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
/* PTZ panels: command buttons carry only icons; the direction pad is a wheel of sectors. */
CCommandButton {
    padding: 0px;
}
QFrame#PtzButtons {
    background: transparent;
}
CCommandButton#PtzButtons {
    background-color: $border;
    border: none;
    border-radius: 0px;
    padding: 0px;
}
CCommandButton#PtzButtons[sector="odd"] {
    background-color: $panel;
}
CCommandButton#PtzButtons[sector="centre"], CCommandButton#PtzButtons:disabled {
    background-color: #CtrlBack;
}
CCommandButton#PtzButtons:hover {
    background-color: $hover;
}
CCommandButton#PtzButtons:pressed {
    background-color: $accent;
}
QFrame#CPTZExtendPanel QToolButton {
    padding: 0px;
}
QFrame#ColorControlWidget QToolButton {
    padding: 2px 3px;
}
QToolButton#CSchemeButton, QFrame#CTVWallTreeView QPushButton {
    padding: 3px 1px;
    font-size: 8pt;
}
QDialog#CRemoteChannelCfgPanel QToolButton {
    padding: 0px;
}
