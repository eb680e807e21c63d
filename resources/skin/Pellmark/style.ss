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
/* Play windows: every cell of a grid shows, its video area inside a light ring within a dark
   line, with or without video: one of the two stands out 3:1 from any picture. */
QFrame#CVideoWidget {
    background-color: $cell;
    border: 1px solid #Video;
}
QFrame#VideoInnerFrame {
    background-color: #Video;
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
/* A field that takes no input looks so, as a disabled button or check box does. */
QLineEdit:disabled, QComboBox:disabled, QAbstractSpinBox:disabled, QTextEdit:disabled,
QPlainTextEdit:disabled {
    color: $muted;
}
/* Spin boxes and time edits: their step buttons and arrows drawn by the skin, so that they show
   on the dark fields. */
QAbstractSpinBox {
    padding-right: 16px;
}
QAbstractSpinBox::up-button, QAbstractSpinBox::down-button, QDateTimeEdit::drop-down {
    subcontrol-origin: border;
    width: 15px;
    background-color: #CtrlBack;
    border-left: 1px solid $border;
}
QAbstractSpinBox::up-button {
    subcontrol-position: top right;
}
QAbstractSpinBox::down-button {
    subcontrol-position: bottom right;
}
QDateTimeEdit::drop-down {
    subcontrol-position: center right;
}
QAbstractSpinBox::up-button:hover, QAbstractSpinBox::down-button:hover,
QDateTimeEdit::drop-down:hover {
    background-color: $hover;
}
QAbstractSpinBox::up-arrow {
    image: url(@skinpath/icon/step_up.png);
}
QAbstractSpinBox::down-arrow, QDateTimeEdit::down-arrow {
    image: url(@skinpath/icon/step_down.png);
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
/* A disabled view looks disabled (rows with a colour of their own are dimmed by their delegate). */
QTreeView:disabled, QListView:disabled, QTableView:disabled {
    color: $muted;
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
/* A tab bar's scroll buttons are small: the buttons' padding would leave their arrows no room. */
QTabBar QToolButton {
    padding: 0px;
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
/* The arrow boxes at the ends of a scroll bar, in the skin's colours. */
QScrollBar:vertical {
    margin: 10px 0px 10px 0px;
}
QScrollBar:horizontal {
    margin: 0px 10px 0px 10px;
}
QScrollBar::add-line, QScrollBar::sub-line {
    background: #CtrlBack;
    border: 1px solid $border;
    subcontrol-origin: margin;
}
QScrollBar::add-line:hover, QScrollBar::sub-line:hover {
    background: $hover;
}
QScrollBar::sub-line:vertical {
    height: 10px;
    subcontrol-position: top;
}
QScrollBar::add-line:vertical {
    height: 10px;
    subcontrol-position: bottom;
}
QScrollBar::sub-line:horizontal {
    width: 10px;
    subcontrol-position: left;
}
QScrollBar::add-line:horizontal {
    width: 10px;
    subcontrol-position: right;
}
QScrollBar::up-arrow:vertical {
    image: url(@skinpath/icon/step_up.png);
}
QScrollBar::down-arrow:vertical {
    image: url(@skinpath/icon/step_down.png);
}
QScrollBar::left-arrow:horizontal {
    image: url(@skinpath/icon/step_left.png);
}
QScrollBar::right-arrow:horizontal {
    image: url(@skinpath/icon/step_right.png);
}
QScrollBar::add-page, QScrollBar::sub-page {
    background: none;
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
/* An entry that cannot be chosen is dimmed. */
QMenu::item:disabled {
    color: $muted;
}
/* Message boxes stand over any page: a background of their own inside a light frame. */
QMessageBox {
    background-color: $message;
    border: 2px solid $cell;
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
/* By class: the e-map pop-up renames its panel. */
CPTZExtendPanel QToolButton {
    padding: 0px;
}
QFrame#ColorControlWidget QToolButton {
    padding: 2px 3px;
}
/* The split bar's buttons are little larger than their pictures: the common padding shrank them. */
QToolButton#MonitorBtn {
    padding: 3px;
}
QToolButton#CSchemeButton, QFrame#CTVWallTreeView QPushButton {
    padding: 3px 1px;
    font-size: 8pt;
}
/* The digital channel dialog's five buttons share one row of its form. */
QDialog#CDigiChannelCfgPanel QToolButton {
    padding: 3px;
}
QDialog#CRemoteChannelCfgPanel QToolButton {
    padding: 0px;
}
/* The main window's title bar holds only its buttons: it takes the colour of the row it stands
   in, so that no dark box shows where a hidden button keeps its place. */
CMainTitleBar#DlgTitleBar {
    background-color: transparent;
}
/* Sliders: a dark groove, the part up to the handle in the accent colour. */
QSlider::groove:horizontal {
    height: 4px;
    background: $edit;
    border: 1px solid $border;
    border-radius: 2px;
}
QSlider::groove:vertical {
    width: 4px;
    background: $edit;
    border: 1px solid $border;
    border-radius: 2px;
}
QSlider::sub-page:horizontal, QSlider::add-page:vertical {
    background: $accent;
    border-radius: 2px;
}
QSlider::handle:horizontal {
    width: 10px;
    margin: -5px 0px;
    background: #CtrlBack;
    border: 1px solid $indicator;
    border-radius: 3px;
}
QSlider::handle:vertical {
    height: 10px;
    margin: 0px -5px;
    background: #CtrlBack;
    border: 1px solid $indicator;
    border-radius: 3px;
}
QSlider::handle:disabled {
    border-color: $border;
}
QSlider::add-page:horizontal, QSlider::sub-page:vertical {
    background: $edit;
    border-radius: 2px;
}
