// Precompiled for window targets.
#pragma once
#ifdef __cplusplus
#include <QWidget>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QHBoxLayout>
#endif
